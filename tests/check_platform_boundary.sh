#!/usr/bin/env bash
# Fails when a file outside platform/ includes SDL or an operating-system
# header. The C++ standard library and compiler intrinsics are allowed.
root="${1:-.}"
cd "$root" || exit 2
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL[^>"]*|unistd\.h|fcntl\.h|sys/[^>"]*|dlfcn\.h|pthread\.h|dirent\.h|cpuid\.h|netdb\.h|netinet/[^>"]*|arpa/[^>"]*|poll\.h|termios\.h|windows\.h|linux/[^>"]*)[>"]'
hits=$(grep -rEn --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.inl' \
  "$pattern" tovre framework larkui logic Core gui pipe puzzle gears glide tools tests bench 2>/dev/null \
  | grep -v '^tests/fuzz/driver' )
if [ -n "$hits" ]; then
  echo "operating-system or SDL headers included outside platform/:"
  echo "$hits"
  exit 1
fi
echo "platform boundary kept"
