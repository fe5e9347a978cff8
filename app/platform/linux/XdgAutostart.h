#pragma once

#include "platform/LoginItems.h"

#include <QByteArray>
#include <QString>

// Start at login through the freedesktop autostart folder: an entry named
// like the app's desktop entry under $XDG_CONFIG_HOME/autostart that runs
// this very program. Turning it off removes the entry, so nothing of ours
// stays behind in the user's autostart folder.
class XdgAutostart final : public LoginItems {
public:
    // `configHome`: the user's $XDG_CONFIG_HOME; `program`: the absolute
    // path of the program the entry starts.
    XdgAutostart(QString configHome, QString program);

    // "com.quillstreak.inkfence.desktop"
    static QString fileName();
    QString path() const;

    // The entry that starts `program` when the user logs in.
    static QByteArray entry(const QString &program);
    // `program` as the Exec value's one argument, as the entry's file holds
    // it: quoted where it has a character the desktop would read as syntax,
    // a percent sign doubled, and the value's escapes added.
    static QString execValue(const QString &program);

    // An entry that the desktop would start: there, and neither hidden nor
    // switched off with X-GNOME-Autostart-enabled=false (as GNOME Tweaks does).
    bool isEnabled() const override;
    bool setEnabled(bool on) override;

private:
    QString m_configHome;
    QString m_program;
};
