#pragma once

#include <QByteArray>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QSizeF>
#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace qm::test {

// Opens PDF bytes with Qt's PDF reader so tests check what a viewer shows: page count, page
// size in points, each page's text, and a page rendered to an image.
class PdfReader {
public:
    explicit PdfReader(const QByteArray& bytes) : m_document(std::make_unique<QPdfDocument>())
    {
        m_file.setFileTemplate(QStringLiteral("pdf_reader_XXXXXX.pdf"));
        if (m_file.open()) {
            m_file.write(bytes);
            m_file.flush();
            m_error = m_document->load(m_file.fileName());
        }
    }

    bool isOpen() const { return m_error == QPdfDocument::Error::None && m_document->pageCount() > 0; }
    int pageCount() const { return m_document->pageCount(); }
    QSizeF pagePointSize(int page) const { return m_document->pagePointSize(page); }
    QString text(int page) const { return m_document->getAllText(page).text(); }
    QString allText() const
    {
        QString all;
        for (int i = 0; i < pageCount(); ++i) {
            all += text(i) + QLatin1Char('\n');
        }
        return all;
    }
    QImage render(int page, double scale) const
    {
        const QSizeF points = pagePointSize(page);
        return m_document->render(page, (points * scale).toSize());
    }

private:
    QTemporaryFile m_file;
    std::unique_ptr<QPdfDocument> m_document;
    QPdfDocument::Error m_error = QPdfDocument::Error::FileNotFound;
};

} // namespace qm::test
