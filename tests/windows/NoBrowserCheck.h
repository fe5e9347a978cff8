#pragma once

#include "windows/NoBrowserNote.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

// Where Sign In was pressed, the window says that no browser opened the
// sign-in page and holds `page` to copy, within the window's width.
inline void checkNoBrowserNote(QWidget &window, const QUrl &page)
{
    const auto notes = window.findChildren<NoBrowserNote *>();
    QCOMPARE(notes.size(), 1);
    QLineEdit *address = notes.first()->address();
    QVERIFY(address->isVisible());
    QVERIFY(address->isReadOnly());
    QCOMPARE(address->text(), page.toString(QUrl::FullyEncoded));
    const QRect placed(address->mapTo(&window, QPoint()), address->size());
    QVERIFY2(placed.left() >= 0 && placed.right() < window.width(), "the address runs past the window");

    QGuiApplication::clipboard()->clear();
    address->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(address, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(address, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), address->text());
}
