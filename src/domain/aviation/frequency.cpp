/*
 * Sorts free-form frequency text into types and turns a typed frequency back into short labels.
 * parseType searches a keyword table from top to bottom, and typeAbbreviation maps the resulting
 * type to one fixed label. The two are not inverse: "LCL/P" parses as tower and is then shown as
 * "TWR". The log text is built from the same label and number format that the other methods
 * return.
 */
#include "domain/aviation/frequency.h"

#include <initializer_list>

namespace qm {

namespace {

// The words must be upper case, because parseType upper-cases the text before it searches.
struct TypeKeywords {
    FrequencyType type;
    std::initializer_list<const char*> words;
};

// Order matters: the first entry with a contained word wins.
const TypeKeywords kKeywords[] = {
    {FrequencyType::ctaf, {"CTAF"}},
    {FrequencyType::unicom, {"UNICOM"}},
    {FrequencyType::ground, {"GND", "GROUND"}},
    {FrequencyType::tower, {"TWR", "TOWER", "LCL"}},
    {FrequencyType::clearance, {"CD", "CLNC", "CLEARANCE"}},
    {FrequencyType::approach, {"APP", "APPROACH"}},
    {FrequencyType::departure, {"DEP", "DEPARTURE"}},
    {FrequencyType::atis, {"ATIS", "D-ATIS"}},
    {FrequencyType::awos, {"AWOS"}},
    {FrequencyType::asos, {"ASOS"}},
    {FrequencyType::multicom, {"MULTICOM"}},
    {FrequencyType::fss, {"FSS"}},
    {FrequencyType::center, {"CTR", "CENTER", "ARTCC"}},
    {FrequencyType::emergency, {"EMERG"}},
    {FrequencyType::pretaxi, {"PTD", "PRE-TAXI", "PRETAXI"}},
};

} // namespace

FrequencyType Frequency::parseType(const std::optional<QString>& text)
{
    if (!text) {
        return FrequencyType::other;
    }
    const QString upper = text->toUpper();
    for (const TypeKeywords& entry : kKeywords) {
        for (const char* word : entry.words) {
            // A word counts anywhere in the text, even inside a longer one, and the order of the
            // table outranks the position in the text: "TWR/GND" is ground, since the ground entry
            // comes before tower.
            if (upper.contains(QLatin1String(word))) {
                return entry.type;
            }
        }
    }
    return FrequencyType::other;
}

QString Frequency::formattedFrequency() const
{
    return QString::number(frequency, 'f', 3);
}

QString Frequency::typeAbbreviation() const
{
    // Without a default case, a compiler that checks enum switches can warn when a new type has no
    // label.
    switch (type) {
    case FrequencyType::ctaf: return QStringLiteral("CTAF");
    case FrequencyType::unicom: return QStringLiteral("UNICOM");
    case FrequencyType::ground: return QStringLiteral("GND");
    case FrequencyType::tower: return QStringLiteral("TWR");
    case FrequencyType::clearance: return QStringLiteral("CLNC");
    case FrequencyType::approach: return QStringLiteral("APP");
    case FrequencyType::departure: return QStringLiteral("DEP");
    case FrequencyType::atis: return QStringLiteral("ATIS");
    case FrequencyType::awos: return QStringLiteral("AWOS");
    case FrequencyType::asos: return QStringLiteral("ASOS");
    case FrequencyType::multicom: return QStringLiteral("MULTICOM");
    case FrequencyType::fss: return QStringLiteral("FSS");
    case FrequencyType::center: return QStringLiteral("CTR");
    case FrequencyType::emergency: return QStringLiteral("EMERG");
    case FrequencyType::pretaxi: return QStringLiteral("PTD");
    // Leaves the switch for the fallback below, where an empty name counts as no name.
    case FrequencyType::other: break;
    }
    // An unnamed "other" frequency still needs a readable label.
    return name && !name->isEmpty() ? *name : QStringLiteral("OTHER");
}

QString Frequency::toString() const
{
    return QStringLiteral("Frequency(%1: %2)").arg(typeAbbreviation(), formattedFrequency());
}

} // namespace qm
