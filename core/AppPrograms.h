#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// What a listed app runs, as found when it was listed: the resolved paths of
// its programs and their ELF build-ids (lower-case hex). Kept with the list,
// so that an entry hidden or deleted afterwards changes nothing.
struct AppPrograms {
    QStringList paths;
    QStringList buildIds;

    bool isEmpty() const { return paths.isEmpty() && buildIds.isEmpty(); }
    // Both lists joined, each without repeats, in the order first seen.
    AppPrograms merged(const AppPrograms &other) const;

    QJsonObject toJson() const;
    // Nothing when a list is missing or holds anything but strings.
    static std::optional<AppPrograms> fromJson(const QJsonValue &value);

    bool operator==(const AppPrograms &) const = default;
};

// The programs of each listed app, by app id.
using ProgramsById = QMap<QString, AppPrograms>;

namespace ProgramsRecord {

QJsonObject toJson(const ProgramsById &programs);
// Nothing when the value is not an object of valid records.
std::optional<ProgramsById> fromJson(const QJsonValue &value);

} // namespace ProgramsRecord
