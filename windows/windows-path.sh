# shellcheck shell=bash
# Sourced by the scripts that hand Wine a path: windows_path PATH prints
# the Linux path as a Windows program takes it, on the drive Z: that Wine
# maps to the root folder. The path need not exist yet.
windows_path() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
