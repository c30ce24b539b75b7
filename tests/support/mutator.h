#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <random>

namespace qm::test {

// Seeded damage for the mutation tests of the parsers of outside input: the same seed gives the
// same inputs, so a failure reproduces.
class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : m_rng(seed) {}

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }
    QByteArray randomBytes(int size);

    // One to `maxEdits` edits: bit flips, inserted, replaced and removed bytes, cuts, repeated
    // chunks and inserted boundary numbers ("2147483647", "-9223372036854775808", "1e308", …).
    QByteArray mutate(QByteArray bytes, int maxEdits = 4);
    // The value with a random part replaced by a value of another kind (numbers at their limits,
    // long strings, empty and nested arrays and objects, null).
    QJsonValue mutateJson(const QJsonValue& value, int depth = 0);
    QJsonValue anyJsonValue(int depth = 0);

private:
    std::mt19937_64 m_rng;
};

} // namespace qm::test
