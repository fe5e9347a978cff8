#pragma once

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>

// Types text into the focused widget as a person would: keys for what a
// keyboard has, an input method's commit for the rest (Hebrew, Arabic, CJK,
// and tabs, which a key would move the focus with).
inline void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x7f && c.unicode() >= 0x20) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(widget, &commit);
        }
    }
}
