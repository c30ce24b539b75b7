#include "core/preferences/preferences_store.h"
#include "data/auth/persisted_auth_session.h"
#include "fuzz_support.h"

#include <limits>

QM_FUZZ_INIT

// The preferences file as found on disk, and the signed-in session read from it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = qm::fuzz::inputFile(QStringLiteral("preferences.json"), data, size);
    if (path.isEmpty()) {
        return 0;
    }
    qm::PreferencesStore store(path);
    for (const QString& key : store.keys()) {
        store.getString(key);
        store.getStringList(key);
        store.getBool(key);
        store.getInt(key);
        store.getDouble(key);
    }
    static qm::ManualClock clock;
    qm::PersistedAuthSession session(store, clock);
    session.load();
    for (const qint64 now : {std::numeric_limits<qint64>::min(), qint64{0}, qint64{1'700'000'000'000}, std::numeric_limits<qint64>::max()}) {
        clock.setNowMs(now);
        session.isValid();
    }
    return 0;
}
