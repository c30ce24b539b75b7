#include "data/plates/plates_bundle_reader.h"
#include "domain/common/lenient_json.h"
#include "domain/plates/plates_manifest.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

QM_FUZZ_INIT

// The plates manifest, a bundle's "index.json", and a bundle's ZIP (an input that starts as one
// does) unpacked within a small budget.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = qm::fuzz::bytesOf(data, size);
    try {
        const qm::PlatesManifest manifest = qm::PlatesManifest::fromJson(QJsonDocument::fromJson(bytes).object());
        for (const auto& [code, bundle] : manifest.bundles) {
            QM_FUZZ_CHECK(bundle.sizeBytes >= 0 && bundle.sizeBytes <= qm::lenient_json::kMaxExactWholeNumber);
            bundle.formattedSize();
        }
    } catch (const qm::JsonFormatError&) {
    }
    static QTemporaryDir dir;
    const QString stateDir = dir.filePath(QStringLiteral("plates/CA"));
    QStringList skipped;
    try {
        for (const qm::Plate& plate : qm::PlatesBundleReader::platesFromIndex(bytes, QStringLiteral("CA"), stateDir, skipped)) {
            // Every path stays inside the state's folder.
            QM_FUZZ_CHECK(plate.pdfPath && QDir::cleanPath(QDir::fromNativeSeparators(*plate.pdfPath)).startsWith(stateDir + QLatin1Char('/')));
        }
    } catch (const qm::PlatesInstallError&) {
    }
    if (bytes.startsWith("PK")) {
        const QString zip = qm::fuzz::inputFile(QStringLiteral("bundle.zip"), data, size);
        if (!zip.isEmpty()) {
            const qm::PlatesBundleReader::Budget budget{.maxBytes = 1024 * 1024, .listedBytes = bytes.size(), .freeBytes = 1024 * 1024};
            const QString tmp = dir.filePath(QStringLiteral("plates/CA_tmp"));
            try {
                qm::PlatesBundleReader::unpack(zip, tmp, skipped, budget);
            } catch (const qm::PlatesInstallError&) {
            }
            QDir(tmp).removeRecursively();
        }
    }
    return 0;
}
