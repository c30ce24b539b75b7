/*
 * Decoding splits a procedure id by position: the first character is looked up in one letter table
 * and the rest is passed through as runway text. The decoding functions share that table but do
 * not check the shape of the id, so any non-empty text yields a result. A caller that needs to
 * tell approach ids from other names asks looksLikeApproachId first.
 */
#include "domain/aviation/approach_type_decoder.h"

namespace qm {

namespace {

// S and V both give VOR, so the letter cannot be recovered from the returned text.
QString typeOfLetter(QChar letter)
{
    const QChar upper = letter.toUpper();
    switch (upper.unicode()) {
    case 'B': return QStringLiteral("LOC BC");
    case 'D': return QStringLiteral("VOR/DME");
    case 'F': return QStringLiteral("FMS");
    case 'G': return QStringLiteral("IGS");
    case 'H': return QStringLiteral("RNP");
    case 'I': return QStringLiteral("ILS");
    case 'J': return QStringLiteral("GLS");
    case 'L': return QStringLiteral("LOC");
    case 'M': return QStringLiteral("MLS");
    case 'N': return QStringLiteral("NDB");
    case 'P': return QStringLiteral("GPS");
    case 'Q': return QStringLiteral("NDB/DME");
    case 'R': return QStringLiteral("RNAV (GPS)");
    case 'S': return QStringLiteral("VOR");
    case 'T': return QStringLiteral("TACAN");
    case 'U': return QStringLiteral("SDF");
    case 'V': return QStringLiteral("VOR");
    case 'W': return QStringLiteral("MLS-A");
    case 'X': return QStringLiteral("LDA");
    case 'Y': return QStringLiteral("MLS-B/C");
    case 'Z': return QStringLiteral("RNAV (RNP)");
    default: return QString(upper);
    }
}

} // namespace

QString ApproachTypeDecoder::typeOnly(const QString& procedureId)
{
    if (procedureId.isEmpty()) {
        return {};
    }
    return typeOfLetter(procedureId.front());
}

QString ApproachTypeDecoder::decode(const QString& procedureId)
{
    if (procedureId.isEmpty()) {
        return {};
    }
    const QString type = typeOfLetter(procedureId.front());
    if (procedureId.size() == 1) {
        return type;
    }
    // The runway part is copied as it stands, so "R09L" keeps its zero and gives "RNAV (GPS) RWY
    // 09L".
    return type + QLatin1String(" RWY ") + procedureId.mid(1);
}

std::optional<QString> ApproachTypeDecoder::runwayFromProcedureId(const QString& procedureId)
{
    if (procedureId.size() <= 1) {
        return std::nullopt;
    }
    return procedureId.mid(1);
}

bool ApproachTypeDecoder::isApproachTypeLetter(QChar letter)
{
    // Must hold the same letters as the cases of typeOfLetter, or an id could decode to a type and
    // still not be recognised here.
    static const QString letters = QStringLiteral("BDFGHIJLMNPQRSTUVWXYZ");
    return letters.contains(letter.toUpper());
}

bool ApproachTypeDecoder::looksLikeApproachId(const QString& id)
{
    if (id.size() <= 1) {
        return false;
    }
    const QChar second = id.at(1);
    // The digit keeps fix names out: "FAF" begins with the valid letter F but has A in second
    // place.
    return isApproachTypeLetter(id.front()) && second >= QLatin1Char('0') && second <= QLatin1Char('9');
}

} // namespace qm
