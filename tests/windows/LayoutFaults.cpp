#include "LayoutFaults.h"

#include "kit/SectionCard.h"
#include "kit/SymbolLabel.h"
#include "kit/WrappedText.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QLabel>
#include <QSet>
#include <QTextDocument>

#include <algorithm>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString textOf(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (const auto *text = qobject_cast<const WrappedText *>(w))
        return text->text();
    if (const auto *symbol = qobject_cast<const SymbolLabel *>(w))
        return symbol->text();
    return {};
}

// The widget's class, its text, and the card it is in: enough to find it.
QString describe(const QWidget *w, const QWidget &window)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (const QString text = textOf(w); !text.isEmpty())
        name += u" \""_s + (text.size() > 48 ? text.left(47) + u'\u2026' : text) + u'"';
    for (const QWidget *a = w->parentWidget(); a && a != &window; a = a->parentWidget()) {
        if (const auto *card = qobject_cast<const SectionCard *>(a)) {
            name += u" in the card \""_s + card->title() + u'"';
            break;
        }
    }
    return name;
}

QRect inWindow(const QWidget *w, const QWidget &window)
{
    return {w->mapTo(&window, QPoint(0, 0)), w->size()};
}

// The part of the window `w` can show in: every ancestor's rect, but in a
// direction a scroll area scrolls, its viewport and what lies outside it
// bound nothing, as the content can be scrolled to.
QRect shownIn(const QWidget *w, const QWidget &window)
{
    constexpr int far = std::numeric_limits<int>::max() / 4;
    int left = -far, top = -far, right = far, bottom = far;
    bool freeX = false, freeY = false;
    for (const QWidget *a = w->parentWidget(); a; a = a == &window ? nullptr : a->parentWidget()) {
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(a->parentWidget());
            area && area->viewport() == a) {
            freeX = freeX || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            freeY = freeY || area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        }
        const QRect r = inWindow(a, window);
        if (!freeX) {
            left = std::max(left, r.left());
            right = std::min(right, r.right());
        }
        if (!freeY) {
            top = std::max(top, r.top());
            bottom = std::min(bottom, r.bottom());
        }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QString rectText(const QRect &r)
{
    return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Why a one-line label cannot show all its text, or nothing.
std::optional<QString> labelCut(const QLabel *label)
{
    if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return std::nullopt;
    const QFontMetrics fm(label->font());
    int needed = 0;
    for (const QString &line : label->text().split(u'\n'))
        needed = std::max(needed, fm.horizontalAdvance(line));
    const int room = label->contentsRect().width() - 2 * label->margin();
    if (room >= needed)
        return std::nullopt;
    return u"its text needs %1 px, it has %2"_s.arg(needed).arg(room);
}

// The least size its layout owes the widget, as QLayout reckons it: an
// explicit minimum, else the hint where the policy may not shrink below it.
QSize least(const QWidget *w)
{
    const QSizePolicy policy = w->sizePolicy();
    const QSize hint = w->sizeHint();
    const QSize minHint = w->minimumSizeHint();
    const auto side = [](int explicitMin, QSizePolicy::Policy p, int smallest, int preferred) {
        if (explicitMin > 0)
            return explicitMin;
        if (p == QSizePolicy::Ignored)
            return 0;
        return (p & QSizePolicy::ShrinkFlag) ? smallest : std::max(smallest, preferred);
    };
    return {side(w->minimumWidth(), policy.horizontalPolicy(), minHint.width(), hint.width()),
            side(w->minimumHeight(), policy.verticalPolicy(), minHint.height(), hint.height())};
}

std::optional<QString> squeezed(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return labelCut(label);
    const QSize owed = least(w);
    if (w->width() < owed.width() || w->height() < owed.height())
        return u"it needs at least %1x%2, it has %3x%4"_s.arg(owed.width())
            .arg(owed.height())
            .arg(w->width())
            .arg(w->height());
    if (w->hasHeightForWidth() && w->height() < w->heightForWidth(w->width()))
        return u"at %1 px wide it needs %2 px of height, it has %3"_s.arg(w->width())
            .arg(w->heightForWidth(w->width()))
            .arg(w->height());
    return std::nullopt;
}

} // namespace

QStringList layoutFaults(const QWidget &window)
{
    QList<const QWidget *> shown;
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        if (!w->isWindow() && w->isVisibleTo(&window) && !w->size().isEmpty())
            shown << w;
    }
    QSet<const QWidget *> past;
    for (const QWidget *w : std::as_const(shown)) {
        if (!shownIn(w, window).contains(inWindow(w, window)))
            past << w;
    }
    QStringList faults;
    for (const QWidget *w : std::as_const(shown)) {
        // Of a part cut off with all it holds, the parts it holds are named:
        // they are what cannot be seen whole.
        const bool holdsCut = std::any_of(past.cbegin(), past.cend(), [w](const QWidget *p) {
            return p->parentWidget() == w;
        });
        if (past.contains(w) && !holdsCut)
            faults << u"%1 at %2 reaches past %3"_s.arg(describe(w, window), rectText(inWindow(w, window)),
                                                       rectText(shownIn(w, window)));
        if (const auto why = squeezed(w))
            faults << u"%1 is cut off: %2"_s.arg(describe(w, window), *why);
    }
    return faults;
}

void settleLayout(QWidget &window)
{
    int depth = 0;
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        int d = 0;
        for (const QWidget *a = w; a && a != &window; a = a->parentWidget())
            ++d;
        depth = std::max(depth, d);
    }
    // Two passes more for rows rebuilt when shown: they show from the
    // queue, and the rows they replace go from it.
    for (int pass = 0; pass < depth + 2; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
