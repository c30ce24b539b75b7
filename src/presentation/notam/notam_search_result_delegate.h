#pragma once

#include "domain/weather/notam.h"

#include <QHash>
#include <QStringList>
#include <QStyledItemDelegate>

namespace qm {

class NotamSearchResultModel;

// Paints one NOTAM search hit: a line of badges (location, feature, "FDC" for an FDC NOTAM, the
// chevron), the NOTAM number and effective period, and the body: the summary cut to 4 lines with
// an ellipsis when collapsed, the full text when expanded. Wrapped lines are kept per row until
// the row, its form or the width changes, so scrolling lays out no text.
class NotamSearchResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCollapsedLines = 4;

    NotamSearchResultDelegate(NotamSearchResultModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Forgets a row's wrapped lines and has the view lay it out again.
    void rowChanged(const QModelIndex& index);

    // The texts of a row's badges, in order: location, feature label, and "FDC" for an FDC NOTAM.
    static QStringList badgeTexts(const Notam& notam);

private:
    struct Wrapped {
        int width = -1;
        bool expanded = false;
        QStringList lines;
    };
    const QStringList& bodyLines(int row, int width) const;

    NotamSearchResultModel* m_model;
    mutable QHash<int, Wrapped> m_wrapped;
};

} // namespace qm
