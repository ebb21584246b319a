#include "store/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <array>

#include "store/error.h"

namespace orv::store {

namespace {

constexpr int kSaltBytes = 9;    // 12 base64 characters, no padding
constexpr int kHashBytes = 12;   // 16 base64 characters, no padding
constexpr int kSaltChars = 12;
constexpr int kHashChars = 16;
constexpr int kStoredLength = 2 + kSaltChars + kHashChars;  // the 30 characters of PASSWORD
constexpr char kMarker = '$';

bool IsBase64Char(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/';
}

QString Encode(const unsigned char* bytes, int n) {
  std::array<unsigned char, 64> out{};
  const int len = EVP_EncodeBlock(out.data(), bytes, n);
  return QString::fromLatin1(reinterpret_cast<const char*>(out.data()), len);
}

// Decodes `chars` base64 characters (a multiple of 4, no padding) into exactly `n` bytes.
bool Decode(const QString& text, unsigned char* bytes, int n) {
  const QByteArray in = text.toLatin1();
  std::array<unsigned char, 64> out{};
  const int len = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(in.constData()), static_cast<int>(in.size()));
  if (len != n) return false;
  std::copy(out.begin(), out.begin() + n, bytes);
  return true;
}

void Derive(const QByteArray& password, const unsigned char* salt, int cost, unsigned char* out) {
  if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()), salt, kSaltBytes, 1 << cost,
                        EVP_sha256(), kHashBytes, out) != 1)
    throw StoreError(QStringLiteral("The password cannot be hashed: PBKDF2 failed"));
}

}  // namespace

QString TrimBlanks(const QString& text) {
  qsizetype first = 0, last = text.size();
  while (first < last && text[first].unicode() <= ' ') ++first;
  while (last > first && text[last - 1].unicode() <= ' ') --last;
  return text.mid(first, last - first);
}

QString HashPassword(const QString& password, int cost) {
  if (cost < kMinPasswordCost || cost > kMaxPasswordCost)
    throw StoreError(QStringLiteral("Password hash cost %1 is outside %2 to %3").arg(cost).arg(kMinPasswordCost).arg(kMaxPasswordCost));
  std::array<unsigned char, kSaltBytes> salt{};
  if (RAND_bytes(salt.data(), kSaltBytes) != 1) throw StoreError(QStringLiteral("The password cannot be hashed: no random salt"));
  std::array<unsigned char, kHashBytes> hash{};
  Derive(TrimBlanks(password).toUtf8(), salt.data(), cost, hash.data());
  return QString(QLatin1Char(kMarker)) + QChar(u'A' + cost) + Encode(salt.data(), kSaltBytes) + Encode(hash.data(), kHashBytes);
}

bool IsPasswordHash(const QString& stored) {
  if (stored.size() != kStoredLength || stored[0] != QLatin1Char(kMarker)) return false;
  const int cost = stored[1].unicode() - u'A';
  if (cost < kMinPasswordCost || cost > kMaxPasswordCost) return false;
  for (qsizetype i = 2; i < stored.size(); ++i)
    if (!IsBase64Char(stored[i])) return false;
  return true;
}

bool PasswordMatches(const QString& stored, const QString& typed) {
  const QByteArray password = TrimBlanks(typed).toUtf8();
  if (IsPasswordHash(stored)) {
    std::array<unsigned char, kSaltBytes> salt{};
    std::array<unsigned char, kHashBytes> expected{}, actual{};
    if (!Decode(stored.mid(2, kSaltChars), salt.data(), kSaltBytes) ||
        !Decode(stored.mid(2 + kSaltChars, kHashChars), expected.data(), kHashBytes))
      return false;
    Derive(password, salt.data(), stored[1].unicode() - u'A', actual.data());
    return CRYPTO_memcmp(expected.data(), actual.data(), kHashBytes) == 0;
  }
  const QByteArray plain = TrimBlanks(stored).toUtf8();
  if (plain.size() != password.size()) return false;
  return CRYPTO_memcmp(plain.constData(), password.constData(), static_cast<size_t>(plain.size())) == 0;
}

}  // namespace orv::store
