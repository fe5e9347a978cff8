#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QProcess;

// Unpacks a verified folder archive (.tar.gz holding one top folder) into a
// new hidden folder beside the install it is to replace, so that putting it
// in place is a rename within one file system. The staged folder must hold
// bin/inkfence and the install marker, as every folder install does.
class FolderStaging final : public QObject {
    Q_OBJECT
public:
    explicit FolderStaging(const QString &installFolder, QObject *parent = nullptr);
    // Removes the staged folder unless it was kept.
    ~FolderStaging() override;

    void unpack(const QByteArray &archive);
    QString folder() const { return m_folder; }
    QString program() const;
    // Removes what the folder now holds (after an exchange: the old install).
    void remove();
    // Leaves the folder where it is, to whoever keeps it now.
    void release() { m_folder.clear(); }
    // The version the staged install says it is: its marker's first line.
    QString version() const;

Q_SIGNALS:
    // No problem: the folder is ready.
    void finished(const std::optional<QString> &problem);

private:
    void unpacked();
    void fail(const QString &problem);

    QString m_installFolder;
    QString m_folder;
    QProcess *m_tar = nullptr;
};
