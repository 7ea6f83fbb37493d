// The rules of the helper tool and of opening links that need no system call: the publisher
// names a signer may have, the schemes a link may use, the program of a browser's command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pavoke::reporter {

// The trusted publishers of the build setting, split at ";" (empty pieces dropped).
std::vector<std::u16string> TrustedPublishers();
std::vector<std::u16string> SplitPublishers(std::string_view list);

// Whether the signer's simple display name equals one of the names, without regard to case.
bool IsTrustedPublisher(std::u16string_view signer, const std::vector<std::u16string>& names);

// Links from the server open only as "http://", "https://" or the product's own "veltrix:".
bool IsOpenableLink(std::u16string_view url);
// "veltrix:" in any mix of case.
bool IsProductLink(std::u16string_view url);

// The link as one quoted argument of a browser's command line: '"' and control characters,
// which would end the argument or the line, percent-encoded.
std::u16string QuotedLinkArgument(std::u16string_view url);

// The program of a registered command line: the text between the quotes when it begins with
// one, else the text up to the first blank or tab.
std::u16string CommandProgram(std::u16string_view command_line);
// Whether the program path names "iexplore.exe" (at least 12 characters, case-insensitive).
bool IsInternetExplorer(std::u16string_view program);

// "\"<file>\" <account> <crash hash>".
std::u16string HelperToolCommandLine(std::u16string_view file, uint32_t account,
                                     std::u16string_view crash_hash);
// "http://" + host + ":8080/site_media/ZIVovurerIzava.exe".
std::string HelperToolUrl(std::string_view host);

}  // namespace pavoke::reporter
