#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Does nothing when they are all present.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libimgui-dev libglfw3-dev libgl-dev libstb-dev fonts-roboto-unhinted
  googletest libgtest-dev libbenchmark-dev
  libtbb-dev
  clang
  zenity
  xvfb xauth xdotool libx11-dev
  desktop-file-utils appstream
  dpkg-dev shared-mime-info libglib2.0-bin groff-base
)

# The GUI library's window and OpenGL bindings ship as sources in its
# documentation folder, which slim images may leave out (dpkg path-exclude).
backends=/usr/share/doc/libimgui-dev/examples/backends

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ] && [ -f "$backends/imgui_impl_glfw.cpp" ]; then exit 0; fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
apt_install() {
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "$@"
}
"${sudo[@]}" apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt_install "${missing[@]}"
fi
if [ ! -f "$backends/imgui_impl_glfw.cpp" ]; then
  echo "Reinstalling libimgui-dev with its binding sources"
  apt_install --reinstall -o Dpkg::Options::="--path-include=/usr/share/doc/libimgui-dev/*" libimgui-dev
fi
