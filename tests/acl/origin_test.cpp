/*
 * Checks which URLs count as belonging to the application itself. Two parameterized suites pair a
 * URL with the expected verdict and pass it to fw::acl::is_local, each with its own fixed origin:
 * a custom scheme on one, http with an https form on the other. The comparison is expected to be
 * exact, so a different case, an added port, user info or a longer host name all turn the answer
 * to false. A last test covers origins whose fields are empty.
 */
#include <gtest/gtest.h>

#include "framework/acl.hpp"

namespace {

constexpr fw::acl::AppOrigin linux_origin{"kelo", "localhost", ""};
constexpr fw::acl::AppOrigin windows_origin{"http", "kelo.localhost", "https"};

struct OriginCase {
  const char* url;
  bool local;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OriginCase. Without it a failing parameter is printed as raw bytes.
void PrintTo(const OriginCase& c, std::ostream* os) {
  *os << c.url;
}

// Each instantiation binds its list to one fixture name, so two empty fixtures keep the URL lists
// of the two origins apart.
class LinuxOrigin : public testing::TestWithParam<OriginCase> {};
class WindowsOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(LinuxOrigin, Classifies) {
  EXPECT_EQ(fw::acl::is_local(GetParam().url, linux_origin), GetParam().local) << GetParam().url;
}
TEST_P(WindowsOrigin, Classifies) {
  EXPECT_EQ(fw::acl::is_local(GetParam().url, windows_origin), GetParam().local) << GetParam().url;
}

// The authority ends at the first "/", "?" or "#" and must then equal "localhost" byte for byte.
// So "/a/@b:c" is harmless path text, while "localhost:" with an empty port fails. Escapes are not
// decoded before comparing: "local%68ost" stays foreign although %68 is "h".
INSTANTIATE_TEST_SUITE_P(
    Cases, LinuxOrigin,
    testing::Values(
        OriginCase{"kelo://localhost/", true}, OriginCase{"kelo://localhost", true},
        OriginCase{"kelo://localhost/index.html?x=1#top", true},
        OriginCase{"kelo://localhost?x", true}, OriginCase{"kelo://localhost#f", true},
        OriginCase{"kelo://localhost/a/@b:c", true},
        // No secure form on this platform.
        OriginCase{"kelos://localhost/", false},
        // Other hosts, hosts that merely start or end with ours, other case.
        OriginCase{"kelo://localhost.example/", false}, OriginCase{"kelo://xlocalhost/", false},
        OriginCase{"kelo://local/", false}, OriginCase{"KELO://localhost/", false},
        OriginCase{"kelo://LOCALHOST/", false}, OriginCase{"kelo://localhost./", false},
        // Anything else in the authority.
        OriginCase{"kelo://user@localhost/", false}, OriginCase{"kelo://@localhost/", false},
        OriginCase{"kelo://localhost:80/", false}, OriginCase{"kelo://localhost:/", false},
        OriginCase{"kelo://localhost@evil.example/", false},
        // Other schemes and malformed URLs.
        OriginCase{"http://localhost/", false}, OriginCase{"file:///index.html", false},
        OriginCase{"about:blank", false}, OriginCase{"data:text/html,x", false},
        OriginCase{"kelo:localhost/", false}, OriginCase{"kelo:/localhost/", false},
        OriginCase{"kelo//localhost/", false}, OriginCase{"//localhost/", false},
        OriginCase{"", false}, OriginCase{"kelo", false}, OriginCase{"kelo://", false},
        OriginCase{"kelo://local%68ost/", false}, OriginCase{" kelo://localhost/", false},
        OriginCase{"kelo://localhost\\@evil/", false}, OriginCase{"kelo://localhost/\n", false},
        // A blob carries its creator's origin, one level deep.
        OriginCase{"blob:kelo://localhost/1b4e28ba", true},
        OriginCase{"blob:http://127.0.0.1:8123/1b4e28ba", false},
        OriginCase{"blob:kelo://localhost.example/1b4e28ba", false},
        OriginCase{"blob:blob:kelo://localhost/1b4e28ba", false},
        OriginCase{"blob:null/1b4e28ba", false}));

// A port is refused even when it is the scheme's default, as with http on 80 and https on 443.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsOrigin,
    testing::Values(
        OriginCase{"http://kelo.localhost/", true}, OriginCase{"https://kelo.localhost/", true},
        OriginCase{"http://kelo.localhost/index.html", true},
        OriginCase{"blob:https://kelo.localhost/x", true},
        OriginCase{"http://kelo.localhost.example/", false},
        OriginCase{"http://example.kelo.localhost/", false},
        OriginCase{"https://Kelo.localhost/", false}, OriginCase{"HTTP://kelo.localhost/", false},
        OriginCase{"http://kelo.localhost:80/", false},
        OriginCase{"https://kelo.localhost:443/", false},
        OriginCase{"http://kelo.localhost:8080/", false},
        OriginCase{"http://u:p@kelo.localhost/", false}, OriginCase{"ftp://kelo.localhost/", false},
        OriginCase{"kelo://localhost/", false}, OriginCase{"http://127.0.0.1:8123/", false},
        OriginCase{"file:///C:/kelo.localhost/index.html", false}));

TEST(EmptyOrigin, NothingIsLocal) {
  EXPECT_FALSE(fw::acl::is_local("kelo://localhost/", fw::acl::AppOrigin{}));
  EXPECT_FALSE(fw::acl::is_local("kelo:///", fw::acl::AppOrigin{"kelo", "", ""}));
}

}  // namespace
