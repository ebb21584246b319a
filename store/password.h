#pragma once
// User passwords as stored in AGENTS.PASSWORD (C30): a salted PBKDF2-HMAC-SHA256 hash in
// exactly 30 characters, "$" + cost letter + base64 salt (9 bytes, 12 characters) + base64
// hash (first 12 bytes, 16 characters); the cost letter 'A'+k means 2^k iterations. Any other
// stored text is a plain-text password left from an older table.
#include <QString>

namespace orv::store {

constexpr int kPasswordCost = 18;  // 2^18 iterations: about 60 ms per login on current hardware
constexpr int kMinPasswordCost = 10;
constexpr int kMaxPasswordCost = 24;

// `text` without leading and trailing blanks and control characters (the login's trimming).
QString TrimBlanks(const QString& text);

// The stored form of `password` (trimmed first) with a fresh random salt and 2^cost
// iterations. REQUIRES kMinPasswordCost <= cost <= kMaxPasswordCost.
QString HashPassword(const QString& password, int cost = kPasswordCost);

// True when `stored` is a hash in the form above (cost within the allowed range).
bool IsPasswordHash(const QString& stored);

// Whether `typed` matches `stored` after trimming both: through the hash when `stored` is one,
// otherwise as plain text. Comparisons take the same time wherever the texts differ.
bool PasswordMatches(const QString& stored, const QString& typed);

}  // namespace orv::store
