#include <gtest/gtest.h>

#include <fstream>

#include "tests/common/der_builder.h"
#include "velmora/reading/crossing.h"
#include "velmora/reading/reading.h"
#include "velmora/reading/writing.h"

namespace velmora::test {
namespace {

std::string charactersOf(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string certificateNamed(const std::string& name) {
  return withField(&der::Certificate::subject, sequence(set(attribute("2.5.4.3", utf8(name)))));
}

// The outermost length made indefinite: BER of the same value.
std::string indefinite(const std::string& der) {
  const auto first = static_cast<unsigned char>(der[1]);
  const size_t header = first < 0x80 ? 2 : 2 + (first & 0x7FU);
  return der.substr(0, 1) + '\x80' + der.substr(header) + std::string(2, '\0');
}

TEST(Reading, GivesWhatIsThereInItsOrder) {
  const std::string a = certificateNamed("a");
  const std::string b = certificateNamed("b");
  const std::string key =
      sequence(integer(std::string(1, '\0')), sequence(der::oid("1.2")), octets("k"));
  const Reading reading = readCertificates(a + indefinite(b) + key + b);
  ASSERT_EQ(reading.certificates.size(), 3U);
  EXPECT_EQ(charactersOf(reading.certificates[0].der()), a);
  EXPECT_EQ(charactersOf(reading.certificates[1].der()), b);
  ASSERT_EQ(reading.originals.size(), 1U);
  EXPECT_EQ(charactersOf(reading.originalOf(0)), a);
  EXPECT_EQ(charactersOf(reading.originalOf(1)), indefinite(b));
  EXPECT_EQ(charactersOf(reading.originalOf(2)), b);
  ASSERT_EQ(reading.failures.size(), 1U);
  EXPECT_EQ(reading.failures[0].index, 2U);
  EXPECT_EQ(reading.failures[0].error.code, ErrorCode::notACertificate);
  EXPECT_EQ(reading.failures[0].error.found, Found::privateKey);
  EXPECT_FALSE(reading.complete());
}

TEST(Reading, TellsWhyThereIsNothing) {
  const std::tuple<std::string, ErrorCode, Found> kCases[] = {
      {"", ErrorCode::notAsn1, Found::notAsn1},
      {"no certificate", ErrorCode::notAsn1, Found::notAsn1},
      {certificateNamed("a").substr(0, 40), ErrorCode::notAsn1, Found::notAsn1},
      {"-----BEGIN RSA PRIVATE KEY-----\n?\n-----END RSA PRIVATE KEY-----\n", ErrorCode::notAsn1,
       Found::notAsn1},
      {"-----BEGIN X-----\nMAA=\n-----END X-----\n", ErrorCode::notACertificate, Found::otherAsn1},
  };
  for (const auto& [input, code, found] : kCases) {
    SCOPED_TRACE(input);
    const Reading reading = readCertificates(input);
    ASSERT_EQ(reading.failures.size(), 1U);
    EXPECT_EQ(reading.failures[0].error.code, code);
    EXPECT_EQ(reading.failures[0].error.found, found);
    EXPECT_NE(reading.failures[0].reason, "");
  }
  const auto of = [](const char* file) { return readCertificateFile(file).failures.at(0).error; };
  EXPECT_EQ(of("/no such file").code, ErrorCode::cannotOpenFile);
  EXPECT_EQ(of("/dev/null").code, ErrorCode::notAsn1);
}

TEST(Writing, ComesBackInEveryForm) {
  const Reading reading = readCertificates(certificateNamed("b") + certificateNamed("a"));
  const std::vector<Certificate>& both = reading.certificates;
  ASSERT_EQ(both.size(), 2U);
  const std::vector<Certificate> many(100, both[0]);
  const Octets bundle = toP7b(many);
  EXPECT_EQ(readCertificates(bundle).certificates, many);
  // The library's own reader of bundles takes it too.
  SystemCerts store;
  LogNull log;
  VelmoraX509 first;
  EXPECT_TRUE(first.loadX509DerAlt(reinterpret_cast<const unsigned char*>(bundle.data()),
                                   static_cast<unsigned>(bundle.size()), &store, log));
  EXPECT_EQ(certificatesOf(store).certificates, std::vector<Certificate>(1, both[0]));
}

TEST(Crossing, OfAnEmptyObjectThereIsNothing) {
  const RefOwner<VelmoraX509> empty = VelmoraX509::createOwnedX509();
  EXPECT_EQ(certificateOf(*empty).error().code, ErrorCode::notAsn1);
}

}  // namespace
}  // namespace velmora::test
