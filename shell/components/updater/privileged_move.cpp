#include "shell/updater/privileged_move.h"

#include "shell/components/updater/bundle_swap.h"
#include "shell/components/updater/spawn.h"

namespace shell::updater {
namespace {

// $1: the installed bundle, $2: the new bundle. Run as root. What is installed is root's own copy of
// $2 beside $1 (so on $1's file system, out of reach of the user who staged $2), given $1's owner and
// group, no write bit for group or others and no setuid or setgid bit. The old bundle is renamed
// aside, the copy renamed in, the old one removed and the new one's time renewed; when the rename in
// fails the old bundle is put back, and when that fails too it is kept where it is and its path printed.
constexpr const char *kReplaceScript = R"(set -u
new=$(mktemp -d -- "$1.new.XXXXXX") || exit 1
if ! cp -R -P --preserve=mode,timestamps,links -T -- "$2" "$new" ||
   ! chown -R -h --reference="$1" -- "$new" ||
   ! chmod -R go-w,ug-s -- "$new"; then
  rm -rf -- "$new"; exit 1
fi
previous=$(mktemp -d -- "$1.previous.XXXXXX") || { rm -rf -- "$new"; exit 1; }
if ! mv -f -T -- "$1" "$previous"; then rmdir -- "$previous"; rm -rf -- "$new"; exit 1; fi
if mv -f -T -- "$new" "$1"; then rm -rf -- "$previous"; touch -c -- "$1"; exit 0; fi
rm -rf -- "$new"
mv -f -T -- "$previous" "$1" && exit 1
printf '%s' "$previous"
exit 3
)";
// The script's exit status when the old bundle could not be put back; it prints where it is kept.
constexpr int kPreviousKept = 3;
constexpr const char *kFailure = "Failed to move the new app into place";

} // namespace

std::vector<std::string> privileged_replace_command(const std::string &program,
                                                    const std::filesystem::path &bundle,
                                                    const std::filesystem::path &new_bundle) {
  return {program, "/bin/sh", "-c", kReplaceScript, "sh", bundle.string(), new_bundle.string()};
}

Result<void> privileged_replace(const std::string &program, const std::filesystem::path &bundle,
                                const std::filesystem::path &new_bundle) {
  std::string kept;
  const auto outcome = run_and_capture(privileged_replace_command(program, bundle, new_bundle), kept);
  if (outcome && outcome->succeeded())
    return {};
  if (outcome && outcome->exited && outcome->status == kPreviousKept && !kept.empty())
    return previous_kept_error(make_error(kFailure), kept);
  return make_error(kFailure);
}

} // namespace shell::updater
