#include "domain/common/lenient_json.h"
#include "domain/downloads/available_versions_info.h"
#include "domain/downloads/chart_manifest.h"
#include "domain/downloads/data_manifest.h"
#include "domain/downloads/installed_data.h"
#include "fuzz_support.h"

#include <QJsonDocument>

QM_FUZZ_INIT

// The data host's manifests and versions list (decoded and as sent), and the installed-data
// record as stored.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = qm::fuzz::bytesOf(data, size);
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    try {
        const qm::DataManifest m = qm::DataManifest::fromJson(object, QStringLiteral("https://host"));
        if (const std::optional<qm::DataFile> file = m.aviationDatabase()) {
            QM_FUZZ_CHECK(file->sizeBytes >= 0);
            file->formattedSize();
        }
    } catch (const qm::JsonFormatError&) {
    }
    try {
        qm::ChartManifest::fromJson(object);
    } catch (const qm::JsonFormatError&) {
    }
    try {
        qm::AvailableVersionsInfo::fromJson(object);
    } catch (const qm::JsonFormatError&) {
    }
    try {
        const qm::AvailableVersionsInfo list = qm::AvailableVersionsInfo::fromDocument(bytes);
        QM_FUZZ_CHECK(static_cast<qsizetype>(list.versions.size()) <= qm::AvailableVersionsInfo::kMaxVersions);
    } catch (const qm::JsonFormatError&) {
    }
    try {
        const qm::InstalledData record = qm::InstalledData::fromJsonText(QString::fromUtf8(bytes));
        // What is accepted is written back and read again unchanged.
        QM_FUZZ_CHECK(qm::InstalledData::fromJsonText(record.toJsonText()) == record);
    } catch (const qm::JsonFormatError&) {
    }
    return 0;
}
