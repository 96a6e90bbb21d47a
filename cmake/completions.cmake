# Shell completions, installed where each shell looks for the completions of packages: bash
# where bash-completion's pkg-config file says (completionsdir), fish likewise, zsh in the
# vendor directory that Debian's zsh reads. Each place is taken relative to the prefix of
# the shell's own files, so that another install prefix gets the same layout below it.
# The versions of --sample come from the version table, the options from this list, which
# scripts/check-install holds to --help.
set(DZ_OPTION_WORDS
    "--export -o --output --force --import --dry-run --info --image --read-only --sample --drive --keys -h --help --version")
list(JOIN version_labels " " DZ_VERSION_WORDS)
string(APPEND DZ_VERSION_WORDS " ${last_label}")

find_package(PkgConfig QUIET)
function(dz_completion_dir out module fallback)
  set(dir ${fallback})
  if(PkgConfig_FOUND)
    pkg_get_variable(found ${module} completionsdir)
    pkg_get_variable(prefix ${module} prefix)
    if(found AND prefix AND found MATCHES "^${prefix}/(.+)$")
      set(dir ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()
dz_completion_dir(dz_bash_completions bash-completion
                  ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
dz_completion_dir(dz_fish_completions fish ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
set(dz_zsh_completions ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

configure_file(completions/dudazavu.bash.in completions/dudazavu @ONLY)
configure_file(completions/_dudazavu.in completions/_dudazavu @ONLY)
configure_file(completions/dudazavu.fish.in completions/dudazavu.fish @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/completions/dudazavu DESTINATION ${dz_bash_completions})
install(FILES ${PROJECT_BINARY_DIR}/completions/_dudazavu DESTINATION ${dz_zsh_completions})
install(FILES ${PROJECT_BINARY_DIR}/completions/dudazavu.fish DESTINATION ${dz_fish_completions})
