#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace qm::services {

// The graphical briefing's PDF: a title and headed sections of plain lines, typed in Courier on
// US Letter pages, long lines wrapped and pages added as the text needs. The services' own
// writer: a handful of PDF objects, nothing a reader has to guess at.
class BriefingPdf {
public:
    struct Section {
        QString heading;
        QStringList lines;
    };

    static QByteArray write(const QString& title, const std::vector<Section>& sections);

    static constexpr int kColumns = 96;
    static constexpr int kLinesPerPage = 62;
};

} // namespace qm::services
