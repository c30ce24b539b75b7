#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

namespace qm {

class FssPageOverlay;

// The graphical briefing's page: the PDF in place, under an amber strip naming the retrieval
// time when a saved copy stands in for a fresh one.
class FssPdfScreen : public QWidget {
    Q_OBJECT
public:
    FssPdfScreen(QString filePath, std::optional<QDateTime> savedAt, QWidget* parent = nullptr);

    // Opens the page over the window the context is in.
    static FssPageOverlay* open(QWidget* context, const QString& departure, const QString& destination, const QString& filePath,
                                std::optional<QDateTime> savedAt);
    static QString savedText(const QDateTime& savedAt);
};

} // namespace qm
