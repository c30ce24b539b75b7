#include "presentation/notam/notam_search_result_delegate.h"

#include "presentation/common/material_icons.h"
#include "presentation/notam/notam_feature_style.h"
#include "presentation/notam/notam_search_result_model.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace qm {
namespace {

constexpr int kRowPadX = 14;
constexpr int kRowPadY = 10;
constexpr int kBadgeHeight = 20;
constexpr int kRowGap = 6;
constexpr int kMetaHeight = 16;

QFont notamBodyFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

QFont notamMonoFont(int pixels, bool bold)
{
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Wraps text at the width; with maxLines > 0 the last kept line ends in an ellipsis when more
// text follows.
QStringList notamWrap(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    const QFontMetrics metrics(font);
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (maxLines > 0 && lines.size() == maxLines - 1) {
                const QString rest = paragraph.mid(line.textStart());
                lines << metrics.elidedText(rest, Qt::ElideRight, width);
                layout.endLayout();
                return lines;
            }
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty()) {
            lines << QString();
        }
    }
    if (maxLines > 0 && lines.size() > maxLines) {
        lines = lines.mid(0, maxLines);
    }
    return lines;
}

// A rounded badge at x; returns its width.
int notamBadge(QPainter* painter, int x, int y, const QString& glyph, const QString& text, const QColor& color, const QFont& font)
{
    const QFontMetrics metrics(font);
    const int iconWidth = glyph.isEmpty() ? 0 : 16;
    const int width = 8 + iconWidth + metrics.horizontalAdvance(text) + 8;
    QColor fill = color;
    fill.setAlphaF(0.2);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(QRect(x, y, width, kBadgeHeight), 4, 4);
    painter->setPen(color);
    if (!glyph.isEmpty()) {
        painter->setFont(MaterialIcons::font(13));
        painter->drawText(QRect(x + 6, y, 14, kBadgeHeight), Qt::AlignCenter, glyph);
    }
    painter->setFont(font);
    painter->drawText(QRect(x + 8 + iconWidth, y, width - 16 - iconWidth + 2, kBadgeHeight), Qt::AlignVCenter | Qt::AlignLeft, text);
    return width;
}

} // namespace

NotamSearchResultDelegate::NotamSearchResultDelegate(NotamSearchResultModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(&model)
{
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_wrapped.clear(); });
}

const QStringList& NotamSearchResultDelegate::bodyLines(int row, int width) const
{
    const bool expanded = m_model->isExpanded(row);
    Wrapped& wrapped = m_wrapped[row];
    if (wrapped.width != width || wrapped.expanded != expanded) {
        wrapped.width = width;
        wrapped.expanded = expanded;
        wrapped.lines = notamWrap(m_model->bodyText(row), notamBodyFont(), std::max(40, width), expanded ? 0 : kCollapsedLines);
    }
    return wrapped.lines;
}

QSize NotamSearchResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = option.rect.width() > 0 ? option.rect.width() : 400;
    const QStringList& lines = bodyLines(index.row(), width - 2 * kRowPadX);
    const int body = static_cast<int>(lines.size()) * QFontMetrics(notamBodyFont()).lineSpacing();
    return QSize(width, kRowPadY + kBadgeHeight + kRowGap + kMetaHeight + kRowGap + body + kRowPadY);
}

QStringList NotamSearchResultDelegate::badgeTexts(const Notam& notam)
{
    QStringList texts{notam.location, enumLabel(notam.feature)};
    if (notam.classification == NotamClassification::fdc) {
        texts << QStringLiteral("FDC");
    }
    return texts;
}

void NotamSearchResultDelegate::rowChanged(const QModelIndex& index)
{
    m_wrapped.remove(index.row());
    Q_EMIT sizeHintChanged(index);
}

void NotamSearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    const Notam& notam = m_model->notamAt(row);
    const bool expanded = m_model->isExpanded(row);
    const QRect r = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(r, QColor(30, 41, 59, 120));
    }
    // The thin divider under every row.
    painter->setPen(QColor(0x1E, 0x29, 0x3B));
    painter->drawLine(r.left() + kRowPadX, r.bottom(), r.right() - kRowPadX, r.bottom());

    int x = r.left() + kRowPadX;
    const int y = r.top() + kRowPadY;
    const QFont badgeFont = notamMonoFont(11, true);
    const QStringList badges = badgeTexts(notam);
    x += notamBadge(painter, x, y, {}, badges[0], QColor::fromRgba(0xFF60A5FA), badgeFont) + 6;
    const QColor featureColor = NotamFeatureStyle::color(notam.feature);
    QFont labelFont;
    labelFont.setPixelSize(11);
    labelFont.setBold(true);
    x += notamBadge(painter, x, y, MaterialIcons::glyph(NotamFeatureStyle::icon(notam.feature)), badges[1], featureColor, labelFont) + 6;
    if (badges.size() > 2) {
        notamBadge(painter, x, y, {}, badges[2], QColor::fromRgba(0xFFFBBF24), labelFont);
    }
    painter->setFont(MaterialIcons::font(20));
    painter->setPen(QColor::fromRgba(0xFF94A3B8));
    painter->drawText(QRect(r.right() - kRowPadX - 20, y, 20, kBadgeHeight), Qt::AlignCenter,
                      MaterialIcons::glyph(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more")));

    const int metaY = y + kBadgeHeight + kRowGap;
    const QRect meta(r.left() + kRowPadX, metaY, r.width() - 2 * kRowPadX, kMetaHeight);
    painter->setFont(notamMonoFont(11, false));
    painter->setPen(QColor::fromRgba(0xFFCBD5E1));
    painter->drawText(meta, Qt::AlignLeft | Qt::AlignVCenter, notam.notamNumber);
    painter->setPen(QColor::fromRgba(0xFF94A3B8));
    painter->drawText(meta, Qt::AlignRight | Qt::AlignVCenter, notam.effectiveDateRange());

    const QFont body = notamBodyFont();
    painter->setFont(body);
    painter->setPen(QColor::fromRgba(0xFFE2E8F0));
    const int lineHeight = QFontMetrics(body).lineSpacing();
    int lineY = metaY + kMetaHeight + kRowGap;
    for (const QString& line : bodyLines(row, r.width() - 2 * kRowPadX)) {
        painter->drawText(QRect(r.left() + kRowPadX, lineY, r.width() - 2 * kRowPadX, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        lineY += lineHeight;
    }
    painter->restore();
}

} // namespace qm
