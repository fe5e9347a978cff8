#pragma once

#include <QScrollArea>

// A frameless vertical scroll area on the window's own background, with a
// slim scroll bar in Theme colours that follows the appearance.
class ScrollArea final : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollArea(QWidget *parent = nullptr);

private:
    void restyle();
};
