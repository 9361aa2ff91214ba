#include "shell/updater/privileged_move.h"

#include "shell/components/updater/spawn.h"

namespace shell::updater {
namespace {

// $1: the installed bundle, $2: the new bundle.
constexpr const char *kReplaceScript = R"(set -u
previous=$(mktemp -d -- "$1.previous.XXXXXX") || exit 1
if ! mv -f -T -- "$1" "$previous"; then rmdir -- "$previous"; exit 1; fi
if mv -f -T -- "$2" "$1"; then rm -rf -- "$previous"; exit 0; fi
mv -f -T -- "$previous" "$1"
exit 1
)";

} // namespace

std::vector<std::string> privileged_replace_command(const std::string &program,
                                                    const std::filesystem::path &bundle,
                                                    const std::filesystem::path &new_bundle) {
  return {program, "/bin/sh", "-c", kReplaceScript, "sh", bundle.string(), new_bundle.string()};
}

Result<void> privileged_replace(const std::string &program, const std::filesystem::path &bundle,
                                const std::filesystem::path &new_bundle) {
  const auto outcome = run_and_wait(privileged_replace_command(program, bundle, new_bundle));
  if (!outcome || !outcome->succeeded())
    return make_error("Failed to move the new app into place");
  return {};
}

} // namespace shell::updater
