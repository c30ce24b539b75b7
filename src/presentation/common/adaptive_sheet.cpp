#include "presentation/common/adaptive_sheet.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/responsive.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

// The rounded surface behind a sheet's or dialog's content; the content is clipped to it.
class SheetPanel : public QWidget {
public:
    SheetPanel(bool roundBottom) : m_roundBottom(roundBottom)
    {
        setAttribute(Qt::WA_StyledBackground, false);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(AppTheme::surface));
        painter.drawPath(shape());
    }
    void resizeEvent(QResizeEvent*) override { setMask(QRegion(shape().toFillPolygon().toPolygon())); }

private:
    QPainterPath shape() const
    {
        const qreal r = AppTheme::dialogRadius;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), r, r);
        if (!m_roundBottom) {
            // Square the bottom corners.
            QPainterPath bottom;
            bottom.addRect(QRectF(0, height() - r, width(), r));
            path = path.united(bottom);
        }
        return path;
    }
    bool m_roundBottom;
};

// The grip at the top of a bottom sheet.
class SheetGrip : public QWidget {
public:
    SheetGrip()
    {
        setFixedHeight(24);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(AppTheme::muted));
        painter.drawRoundedRect(QRectF(width() / 2.0 - 16, 10, 32, 4), 2, 2);
    }
};

constexpr int kSheetDialogMargin = 24;

} // namespace

AdaptiveSheet::AdaptiveSheet(QWidget* host, Form form, Options options)
    : ModalOverlay(host), m_form(form), m_options(options), m_childSize(options.initialChildSize)
{
    setObjectName(QStringLiteral("adaptive_sheet"));
}

AdaptiveSheet* AdaptiveSheet::open(QWidget* context, Builder builder, Options options)
{
    const Form form = Responsive::isDesktop(context) ? Form::dialog : Form::bottomSheet;
    auto* sheet = new AdaptiveSheet(ModalOverlay::hostFor(context), form, options);
    sheet->build(std::move(builder));
    sheet->QWidget::show();
    sheet->raise();
    sheet->setFocus(Qt::PopupFocusReason);
    return sheet;
}

void AdaptiveSheet::build(Builder builder)
{
    auto* panel = new SheetPanel(m_form == Form::dialog);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_form == Form::dialog) {
        panel->setObjectName(QStringLiteral("adaptive_sheet_dialog"));
        auto* close = new QToolButton(panel);
        close->setObjectName(QStringLiteral("key_adaptive_sheet_close"));
        close->setIcon(MaterialIcons::icon(QStringLiteral("close")));
        close->setIconSize(QSize(20, 20));
        close->setToolTip(QStringLiteral("Close"));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this, [this] { dismiss(); });
        auto* row = new QHBoxLayout;
        row->setContentsMargins(4, 4, 4, 0);
        row->addStretch();
        row->addWidget(close);
        column->addLayout(row);
        QWidget* content = builder ? builder(*this) : nullptr;
        if (content) {
            column->addWidget(content, 1);
        }
    } else {
        panel->setObjectName(QStringLiteral("adaptive_sheet_bottom"));
        m_handle = new SheetGrip;
        m_handle->setObjectName(QStringLiteral("adaptive_sheet_grip"));
        m_handle->installEventFilter(this);
        column->addWidget(m_handle);
        m_scroll = new QScrollArea(panel);
        m_scroll->setObjectName(QStringLiteral("adaptive_sheet_scroll"));
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->viewport()->setAutoFillBackground(false);
        column->addWidget(m_scroll, 1);
        QWidget* content = builder ? builder(*this) : nullptr;
        if (content) {
            m_scroll->setWidget(content);
            // setWidget turns the fill on, which painted the window colour over the sheet's surface.
            content->setAutoFillBackground(false);
        }
    }
    setPanel(panel);
}

void AdaptiveSheet::setChildSize(double fraction)
{
    m_childSize = std::clamp(fraction, m_options.minChildSize, m_options.maxChildSize);
    layoutPanel();
}

void AdaptiveSheet::layoutPanel()
{
    QWidget* p = panel();
    if (!p) {
        return;
    }
    const QRect area = rect();
    if (m_form == Form::dialog) {
        const int width = std::min(m_options.dialogMaxWidth, std::max(0, area.width() - 2 * kSheetDialogMargin));
        const int maxHeight = std::min(m_options.dialogMaxHeight, std::max(0, area.height() - 2 * kSheetDialogMargin));
        // The content may be shorter than the limit; the dialog then shrinks to it.
        const int wanted = p->layout() ? p->layout()->heightForWidth(width) : -1;
        const int hint = wanted > 0 ? wanted : (p->layout() ? p->layout()->sizeHint().height() : maxHeight);
        const int height = std::min(maxHeight, std::max(hint, 48));
        p->setGeometry(QRect(area.center().x() - width / 2 + 1, area.center().y() - height / 2 + 1, width, height));
    } else {
        const int height = int(std::lround(area.height() * m_childSize));
        p->setGeometry(QRect(0, area.height() - height, area.width(), height));
    }
}

bool AdaptiveSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_handle && m_handle) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* e = static_cast<QMouseEvent*>(event);
            m_dragStartY = int(e->globalPosition().y());
            m_dragStartSize = m_childSize;
            return true;
        }
        if (event->type() == QEvent::MouseMove && height() > 0) {
            const auto* e = static_cast<QMouseEvent*>(event);
            const double dy = e->globalPosition().y() - m_dragStartY;
            setChildSize(m_dragStartSize - dy / height());
            return true;
        }
    }
    return ModalOverlay::eventFilter(watched, event);
}

} // namespace qm
