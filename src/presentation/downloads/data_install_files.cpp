#include "presentation/downloads/data_install_files.h"

#include "core/log/app_logger.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace qm {

void dataLog(const QString& message) { AppLogger::debug(QStringLiteral("DataBloc"), message); }

QString dataErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

void renameOver(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), ec);
    if (ec) {
        throw DataInstallError(QStringLiteral("cannot move the new file into place: ") + QString::fromStdString(ec.message()));
    }
}

QString sha256Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw DataInstallError(QStringLiteral("cannot read ") + QFileInfo(path).fileName());
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace qm
