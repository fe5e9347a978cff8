#include "windows/NoBrowserNote.h"

#include "kit/EditField.h"
#include "kit/FieldChrome.h"
#include "kit/Fonts.h"
#include "kit/Note.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

NoBrowserNote::NoBrowserNote(const QUrl &page, QWidget *parent)
    : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addWidget(new Note(text(), ThemeColor::Error));
    // A field rather than text: a long address scrolls inside it instead of
    // widening the window, and it selects and copies like any field.
    auto *field = new EditField;
    field->setFont(Fonts::system(13));
    field->setReadOnly(true);
    field->setText(page.toString(QUrl::FullyEncoded));
    field->setCursorPosition(0);
    m_address = field;
    stack->addWidget(new FieldChrome(field));
}

QString NoBrowserNote::text()
{
    return u"No web browser could be opened. Open this address in a browser:"_s;
}
