#pragma once

#include <QUrl>
#include <QWidget>

class QLineEdit;

// Under a Sign In button when no web browser could open the sign-in page:
// says so, with the page's address to select and copy into a browser.
class NoBrowserNote final : public QWidget {
    Q_OBJECT
public:
    explicit NoBrowserNote(const QUrl &page, QWidget *parent = nullptr);

    // "No web browser could be opened. Open this address in a browser:"
    static QString text();
    QLineEdit *address() const { return m_address; }

private:
    QLineEdit *m_address;
};
