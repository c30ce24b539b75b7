#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace qm {

class CircularProgressIndicator;
class PdfPageView;

// Any PDF file shown in place inside another screen (the flight-service briefing's PDF), after a
// check that the file exists: a spinner while checking and loading, "PDF file not found" for a
// missing file, else the page view with its own error text for a file it cannot open.
class EmbeddedPdfViewer : public QWidget {
    Q_OBJECT
public:
    explicit EmbeddedPdfViewer(QString filePath, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& errorMessage() const { return m_error; }
    PdfPageView* pdfView() const { return m_pdf; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> validatePdf();
    void refresh();

    QString m_filePath;
    bool m_loading = true;
    std::optional<QString> m_error;
    CircularProgressIndicator* m_spinner;
    QLabel* m_message;
    PdfPageView* m_pdf = nullptr;
};

} // namespace qm
