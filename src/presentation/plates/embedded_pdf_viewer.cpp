#include "presentation/plates/embedded_pdf_viewer.h"

#include "core/utils/run_in_worker.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/plates/pdf_page_view.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>

namespace qm {

EmbeddedPdfViewer::EmbeddedPdfViewer(QString filePath, QWidget* parent)
    : QWidget(parent), m_filePath(std::move(filePath)), m_spinner(new CircularProgressIndicator(QColor::fromRgba(0xFFD946EF), this)),
      m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("embedded_pdf_viewer"));
    m_spinner->setObjectName(QStringLiteral("embedded_pdf_loading"));
    m_spinner->resize(36, 36);
    m_message->setObjectName(QStringLiteral("embedded_pdf_message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 14px;"));
    refresh();
    validatePdf();
}

QCoro::Task<void> EmbeddedPdfViewer::validatePdf()
{
    const QString path = m_filePath;
    QPointer<EmbeddedPdfViewer> self(this);
    auto check = runInWorker([path] { return QFileInfo(path).isFile(); });
    const bool exists = co_await std::move(check);
    if (!self) {
        co_return;
    }
    m_loading = false;
    if (!exists) {
        m_error = QStringLiteral("PDF file not found");
    } else {
        m_pdf = new PdfPageView(this);
        connect(m_pdf, &PdfPageView::loadFailed, this, [this](const QString& message) {
            m_message->setText(QStringLiteral("Error loading PDF: ") + message);
            m_message->show();
            m_message->raise();
        });
        m_pdf->setGeometry(rect());
        m_pdf->show();
        m_pdf->setDocument(m_filePath);
    }
    refresh();
}

void EmbeddedPdfViewer::refresh()
{
    m_spinner->setVisible(m_loading);
    m_message->setVisible(m_error.has_value());
    if (m_error) {
        m_message->setText(*m_error);
    }
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    m_message->setGeometry(rect().adjusted(16, 0, -16, 0));
}

void EmbeddedPdfViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_pdf) {
        m_pdf->setGeometry(rect());
    }
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    m_message->setGeometry(rect().adjusted(16, 0, -16, 0));
}

} // namespace qm
