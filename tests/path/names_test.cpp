
#include <array>
#include <map>
#include <random>

#include "tests/certificate/typed_test.h"
#include "tests/common/table_file.h"
#include "velmora/path/internal/general_name_key.h"
#include "velmora/path/internal/name_constraints.h"
#include "velmora/path/internal/name_doubt.h"
#include "velmora/path/target.h"

namespace velmora::test {
namespace {

using namespace std::string_literals;
using der::Bytes;

constexpr const char* kAltNames = "2.5.29.17";

const auto email = [](std::string_view text) { return primitive(1, text); };
const auto dns = [](std::string_view text) { return primitive(2, text); };
const auto uri = [](std::string_view text) { return primitive(6, text); };
const auto ip = [](std::string_view text) { return primitive(7, text); };

// Without a subject, so that the alternative names alone are judged.
Certificate leafOf(const Bytes& names, const Bytes& subject = sequence()) {
  der::Certificate fields;
  fields.subject = subject;
  fields.extensions = listOf(extension(kAltNames, octets(sequence(names))));
  return parsed(fields.der());
}

TEST(Target, IsReadToTheLetter) {
  const std::map<std::string, Result<Target> (*)(std::string_view) noexcept> makers = {
      {"host", Target::host},
      {"dnsName", Target::dnsName},
      {"ipAddress", Target::ipAddress},
      {"email", Target::email}};
  for (const Row& row :
       tableOf("targets", "made as, refused, at which character, its twin, as which text")) {
    SCOPED_TRACE(row[1]);
    const auto make = makers.at(row[0]);
    const ErrorCode code = row.size() > 5 ? ErrorCode::hostNotAscii : ErrorCode::notAHost;
    const Result<Target> refused = make(row[1]), taken = make(row[3]);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Error::at(code, std::stoul(row[2]))) << refused.error().offset;
    ASSERT_TRUE(taken) << row[3];
    EXPECT_EQ(taken->text(), row[4]);
  }
}

TEST(Target, MatchesAlternativeNamesAlone) {
  const Bytes v6 = "\x20\x01\x0D\xB8"s + std::string(11, '\0') + '\1';
  const Bytes mapped = std::string(10, '\0') + "\xFF\xFF\xC0\0\2\1"s;
  const struct {
    const char* target;
    Bytes matching, other;
  } rows[] = {
      {"www.example.org", dns("WWW.Example.org"), dns("www.example.org.")},
      {"www.example.org", dns("a") + dns("www.example.org"), uri("www.example.org")},
      {"a.b.org", dns("*.b.org"), dns("*..b.org")},
      {"xn--a.example.org", dns("*.example.org"), dns("xn--*.example.org")},
      {"192.0.2.1", ip("\xC0\0\2\1"s), ip(mapped)},
      {"::ffff:192.0.2.1", ip(mapped), ip("\xC0\0\2\1"s)},
      {"2001:db8::1", ip(v6), ip(v6 + v6)},
      {"joe@example.org", email("joe@EXAMPLE.org"), email("Joe@example.org")},
      {"host", dns("host"), dns("hos\xF4")},
  };
  for (const auto& row : rows) {
    const std::string text = row.target;
    SCOPED_TRACE(text + testing::PrintToString(row.other));
    const bool isEmail = text.find('@') != text.npos;
    const Target target = isEmail ? *Target::email(text) : *Target::host(text);
    EXPECT_TRUE(*target.matches(leafOf(row.matching)));
    EXPECT_FALSE(*target.matches(leafOf(row.other)));
  }
  const Target host = *Target::host("host");  // which is the common name
  EXPECT_FALSE(*host.matches(parsed(der::Certificate().der())));
  for (const Bytes& list :
       {sequence(dns("host")) + "!", sequence(), sequence(dns("host"), "\x82"), set(dns("host"))}) {
    const Certificate broken = parsed(withExtensions(extension(kAltNames, octets(list))));
    ASSERT_FALSE(host.matches(broken));
    EXPECT_EQ(host.matches(broken).error(), broken.subjectAltNames().error());
  }
  EXPECT_FALSE(*Target::notJudged().matches(leafOf(dns("host"))));
}

Bytes other(const std::string& type, const Bytes& value) {
  return context(0, der::oid(type), context(0, value));
}

TEST(GeneralNames, HaveOneKeyWhereTheyAreTheSame) {
  const auto key = [](const Bytes& name) { return keyOf(leafOf(name).subjectAltNames()->at(0)); };
  const struct {
    Bytes name, same, another;
  } rows[] = {
      {dns("A.org"), dns("a.org"), dns("b.org")},
      {email("a@A.org"), email("a@a.org"), email("A@a.org")},
      {email("a"), email("a"), email("A")},
      {uri("u:a"), uri("u:a"), uri("u:A")},
      {ip("\x7F\0\0\1"s), ip("\x7F\0\0\1"s), ip("\x7F\0\0\2"s)},
      {primitive(8, "\x2A\3"), primitive(8, "\x2A\3"), primitive(8, "\x2A\4")},
      {other("1.2.3", utf8("a")), other("1.2.3", utf8("a")), other("1.2.4", utf8("a"))},
      {context(3, utf8("a")), context(3, utf8("a")), context(5, utf8("a"))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.name));
    ASSERT_TRUE(key(row.name));
    EXPECT_EQ(key(row.name), key(row.same));
    EXPECT_NE(key(row.name), key(row.another));
  }
  EXPECT_FALSE(key(primitive(9, "")));
}
const auto mailbox = [](const Bytes& value) { return other("1.3.6.1.5.5.7.8.9", value); };
Bytes rdn(const std::string& type, const Bytes& value) {
  return set(attribute(type, value));
}
const auto o = [](const Bytes& value) { return rdn("2.5.4.10", value); };
const auto cn = [](const Bytes& value) { return rdn("2.5.4.3", value); };
template <class... Rdns>
Bytes directory(const Rdns&... rdns) {
  return context(4, sequence(rdns...));
}

NameConstraints constraintsOf(const std::vector<Bytes>& permitted,
                              const std::vector<Bytes>& excluded) {
  const auto subtrees = [](unsigned n, const std::vector<Bytes>& bases) {
    Bytes list;
    for (const Bytes& base : bases) list += sequence(base);
    return bases.empty() ? Bytes() : context(n, list);
  };
  const Bytes value = sequence(subtrees(0, permitted), subtrees(1, excluded));
  return *parsed(withExtensions(extension("2.5.29.30", octets(value)))).nameConstraints();
}
const auto only = [](const Bytes& base) { return constraintsOf({base}, {}); };
const auto allBut = [](const Bytes& base) { return constraintsOf({}, {base}); };

Reason reasonOf(const NameConstraints& constraints, const Certificate& leaf) {
  uint32_t left = 1000;
  std::vector<Finding> findings;
  EXPECT_TRUE(PreparedConstraints(constraints).judge(JudgedNames(leaf), left, findings));
  return findings.empty() ? Reason::none : findings.front().reason;
}

constexpr Reason kNotPermitted = Reason::nameNotPermitted, kExcluded = Reason::nameExcluded,
                 kNotJudged = Reason::nameNotJudged;

TEST(NameConstraints, BindTheFormsAsRfc5280Says) {
  const Bytes net = ip("\xC0\0\2\0\xFF\xFF\xFF\0"s);
  const Bytes v6 = "\x20\x01\x0D\xB8"s + std::string(12, '\0');
  const Bytes everyV4 = ip(std::string(8, '\0'));
  const Bytes upn = other("1.3.6.1.4.1.311.20.2.3", utf8("a"));
  const Bytes registered = primitive(8, "\x2A\3");
  struct Row {
    NameConstraints constraints;
    Bytes accepted, refused;
  };
  const std::vector<Row> notPermitted = {
      // The examples of RFC 5280 §4.2.1.10.
      {only(dns("host.example.com")), dns("www.HOST.example.com"), dns("host1.example.com")},
      {only(uri("host.example.com")), uri("x://host.example.com/a"), uri("x://a.host.example.com")},
      {only(uri(".example.com")), uri("http://a.b.example.com"), uri("http://example.com")},
      {only(email("root@example.com")), email("root@EXAMPLE.com"), email("Root@example.com")},
      {only(email("example.com")), email("a@example.com"), email("a@b.example.com")},
      {only(email(".example.com")), email("a@b.example.com"), email("a@example.com")},
      {only(net), ip("\xC0\0\2\xFF"s), ip("\xC0\0\3\0"s)},
      // And what they leave open.
      {only(dns(".a.com")), dns("*.a.com"), dns("*.com")},
      {only(email("a.com")), mailbox(utf8("\xC3\xBC@a.com")), mailbox(utf8("\xC3\xBC@b.com"))},
      {only(directory(o(utf8("A")))), directory(o(printable("a")), o(null())),
       directory(o(null()))},
      {only(directory(o(utf8("A")))), directory(o(utf8(" a"))), directory(o(bmp(u"A")))},
  };
  const std::vector<Row> excluded = {
      {allBut(email(".example.com")), email("a@example.com"), email("a@b.example.com")},
      {allBut(dns("")), email("a@b"), dns("a.com")},
      {allBut(dns("c.b.a.com")), dns("*.a.com"), dns("*.b.a.com")},
      {allBut(email("")), dns("a.com"), email("a@b")},
      {allBut(email("joe@a")), email("\"jo e\"@a"), email("\"jo\\e\"@a")},
      {allBut(uri("a.com")), uri("http://b.com#@a.com"), uri("http://b.com@a.com#")},
      {allBut(net), ip("\xC0\0\1\0"s), ip("\xC0\0\2\1"s)},
      {allBut(everyV4), ip(v6), ip("\xC0\0\2\1"s)},
      {allBut(directory(o(utf8("A")))), directory(o(utf8("B"))), directory(o(bmp(u"a")))},
      {allBut(directory(o(utf8("\xC3\xA9")))), directory(),
       directory(o(utf8("E\xCC\x81")), o(null()))},
      {allBut(directory(o(utf8("A")))), directory(o(utf8("\xC3\xA9xz"))),
       directory(o(utf8("\xFF")))},
  };
  const std::vector<Row> notJudged = {
      {only(dns("a.com")), dns("b_1.a.com"), dns("a.com.")},
      {only(dns("a.com")), dns("*.a.com"), dns("x*.a.com")},
      {allBut(dns("a.com")), dns("b.com"), dns("b.com\0.a.com"s)},
      {allBut(dns("*.a.com")), uri("x"), dns("b.com")},
      {constraintsOf({dns("")}, {dns("a.com.")}), uri("x"), dns("b.com")},
      {only(dns(".")), uri("x"), dns("b.com")},
      {only(email("a.com")), email("a@a.com"), email("a@[192.0.2.1]")},
      {only(email("a.com")), email("a.b@a.com"), email("a..b@a.com")},
      {only(email("a.com")), mailbox(utf8("\xC3\xBC@a.com")), mailbox(ia5("u@a.com"))},
      {allBut(email("a.com")), mailbox(utf8("u@b.com")), mailbox(utf8("u@\xC3\xBC.com"))},
      {only(email("@a.com")), dns("a.com"), email("a@a.com")},
      {only(uri("a.com")), uri("x+1://u:p%20@A.com:80?b"), uri("x://a.com:80a")},
      {allBut(uri("a.com")), uri("http://b.com"), uri("mailto:a@b.com")},
      {allBut(uri("a.com")), uri("http://b.com"), uri("http://192.0.2.1/")},
      {allBut(uri("a.com")), uri("http://b.com"), uri("http://[2001:db8::1]/")},
      {allBut(uri("a.com")), uri("http://a.com@b.com"), uri("http://a.com\\@b.com")},
      {allBut(uri("http://a.com")), dns("a.com"), uri("http://b.com")},
      {only(everyV4), ip("\1\2\3\4"), ip("\1\2\3")},
      {allBut(ip("\1\0\0\0\xFF\0\xFF\0"s)), dns("a"), ip("\xC0\0\2\1"s)},
      {only(upn), dns("a"), upn},
      {allBut(registered), upn, registered},
      {allBut(context(3)), context(5), context(3)},
      {allBut(primitive(9, "")), registered, primitive(9, "")},
  };
  const auto judge = [](const std::vector<Row>& rows, Reason reason) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::PrintToString(row.refused));
      EXPECT_EQ(reasonOf(row.constraints, leafOf(row.accepted)), Reason::none);
      EXPECT_EQ(reasonOf(row.constraints, leafOf(row.refused)), reason);
    }
  };
  judge(notPermitted, kNotPermitted);
  judge(excluded, kExcluded);
  judge(notJudged, kNotJudged);
}

TEST(NameConstraints, BindTheSubjectAndItsAddresses) {
  const Bytes address = rdn("1.2.840.113549.1.9.1", ia5("a@b.com"));
  const Certificate leaf = leafOf(dns("a.com"), sequence(o(utf8("A")), address, cn(utf8("x.com"))));
  for (const Bytes& base : {directory(o(utf8("A"))), email("b.com"), dns("a.com")}) {
    EXPECT_EQ(reasonOf(only(base), leaf), Reason::none);  // the common name is no host
  }
  for (const Bytes& base : {directory(o(utf8("B"))), email("c.com")}) {
    EXPECT_EQ(reasonOf(only(base), leaf), kNotPermitted);
  }
  const Certificate broken = parsed(withExtensions(extension(kAltNames, octets(sequence()))));
  EXPECT_EQ(reasonOf(only(dns("a.com")), broken), kNotJudged);
  std::vector<Finding> findings;
  uint32_t comparisons = 100;
  const PreparedConstraints two(constraintsOf({email("c.com"), dns("c.com")}, {}));
  ASSERT_TRUE(two.judge(JudgedNames(leaf), comparisons, findings));
  ASSERT_EQ(findings.size(), 2U);  // one for each form
  EXPECT_EQ(findings[0].detail + " " + findings[1].detail, "a@b.com a.com");
}

// Names of up to four labels against sets of constraints, with every expansion tried.
TEST(NameConstraints, SortedDnsNamesSayWhatEachConstraintSays) {
  std::mt19937 random(1);
  const auto below = [&](size_t n) { return random() % n; };
  const auto anyName = [&](size_t least) {
    std::string name;
    for (size_t n = least + below(4 - least); n != 0; --n) name += "."s + "abc"[below(2)];
    return name.empty() ? name : name.substr(1);
  };
  const auto isWithin = [](const std::string& name, std::string base, bool isStrict) {
    if (base.empty()) return true;
    const bool hasDot = base[0] == '.';
    if (!hasDot) base = '.' + base;
    return name.ends_with(base) || (name == base.substr(1) && !(hasDot && isStrict));
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<Bytes> bases[2];
    std::vector<std::string> texts[2];
    for (const size_t side : {size_t{0}, size_t{1}}) {
      for (size_t n = below(4); n != 0; --n) {
        const std::string text = anyName(0);
        texts[side].push_back(!text.empty() && below(3) == 0 ? '.' + text : text);
        bases[side].push_back(dns(texts[side].back()));
      }
    }
    if (bases[0].empty() && bases[1].empty()) continue;
    const std::string name = anyName(1);
    const bool isWildcard = below(2) == 0;
    bool isPermitted = true;
    bool isExcluded = false;
    for (const char* const first : {"a.", "b.", "c."}) {
      const std::string expanded = isWildcard ? first + name : name;
      const auto holds = [&](size_t side) {
        return std::any_of(texts[side].begin(), texts[side].end(), [&](const std::string& base) {
          return isWithin(expanded, base, side == 0);
        });
      };
      isPermitted &= texts[0].empty() || holds(0);
      isExcluded |= holds(1);
    }
    const Reason reason = isExcluded ? kExcluded : isPermitted ? Reason::none : kNotPermitted;
    const Bytes leaf = dns(isWildcard ? "*." + name : name);
    EXPECT_EQ(reasonOf(constraintsOf(bases[0], bases[1]), leafOf(leaf)), reason)
        << testing::PrintToString(texts) << leaf;
  }
}

TEST(NameConstraints, ManyAreJudgedInFewComparisonsAndNoneBeyondTheLimit) {
  const Bytes names[] = {dns("h.org"), uri("http://h.org"), email("a@h.org"),
                         directory(o(utf8("h")))};
  const auto baseOf = [](size_t form, const std::string& label) {
    return form == 3 ? directory(o(utf8(label)))
                     : primitive(std::array{2U, 6U, 1U}[form], label + ".org");
  };
  for (size_t form = 0; form < std::size(names); ++form) {
    std::vector<Bytes> bases;
    Bytes list;
    for (size_t i = 0; i < 10'000; ++i) {
      bases.push_back(baseOf(form, "h" + std::to_string(i)));
      list += names[form];
    }
    const JudgedNames judged(leafOf(list));
    const PreparedConstraints constraints(constraintsOf({}, bases));
    std::vector<Finding> findings;
    constexpr uint32_t kMost = 10'000 * 2 * 14;
    uint32_t left = kMost;
    EXPECT_TRUE(constraints.judge(judged, left, findings));
    uint32_t enough = kMost - left;
    uint32_t tooFew = enough - 1;
    EXPECT_TRUE(constraints.judge(judged, enough, findings));
    EXPECT_EQ(enough, 0U);
    EXPECT_FALSE(constraints.judge(judged, tooFew, findings));
    EXPECT_TRUE(findings.empty());
  }
}

TEST(NameDoubt, GoesAgainstTheName) {
  const struct {
    Bytes name, base;
    bool mayBe;
  } rows[] = {
      {o(utf8("a B")), o(bmp(u" A  b")), true},
      {o(utf8("ab")), o(utf8("a b")), false},
      {o(utf8("\xC3\x9F.")), o(printable("SS.")), true},
      {o(utf8("s\xC3\x9F.z")), o(printable("S.y")), false},
      {o(utf8("e\xCC\x81x")), o(utf8("\xC3\xA9x")), true},
      {o(t61("Z\xC8urich")), o(utf8("Z\xC3\xBCrich")), true},
      {o(utf8("xa\xC3\xA9z")), o(utf8("xb\xC3\xA9z")), true},  // the letter before may be any
      {o(utf8("ab\xC3\xA9z")), o(utf8("bb\xC3\xA9z")), false},
      {o(utf8("x\xC3\xA9"
              "az")),
       o(utf8("x\xC3\xA9"
              "bz")),
       true},  // and the one behind
      {o(utf8("x\xC3\xA9za")), o(utf8("x\xC3\xA9zb")), false},
      {o(utf8("a\1b")), o(utf8("ab")), true},
      {o(octets("a")), o(utf8("b")), true},
      {o(octets("a")), cn(utf8("b")), false},
      {o(utf8("a")) + cn(utf8("b")), o(utf8("a")), true},
      {o(utf8("a")), o(utf8("a")) + cn(utf8("b")), false},
      {o(utf8("a")), "", true},
      {"", o(utf8("a")), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.name) + " in " + testing::PrintToString(row.base));
    const DoubtfulName name(withSubject(sequence(row.name)).subject());
    const DoubtfulName base(withSubject(sequence(row.base)).subject());
    EXPECT_EQ(name.mayBeWithin(base), row.mayBe);
    if (name.isCertain() && base.isCertain()) {
      EXPECT_EQ(name.key().starts_with(base.key()), row.mayBe);
    }
  }
  const auto several = [](auto... values) {
    return DoubtfulName(
        withSubject(sequence(set(attribute("2.5.4.3", values)..., attribute("2.5.4.3", null()))))
            .subject());
  };
  EXPECT_TRUE(several(utf8("a")).mayBeWithin(several(utf8("c"), utf8("d"))));
  EXPECT_TRUE(DoubtfulName(withSubject(sequence(set())).subject()).mayBeWithin(several()));
}

}  // namespace
}  // namespace velmora::test
