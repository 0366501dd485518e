# Sets the RUNPATH of each program and library in FILES (joined by "|") to
# $ORIGIN alone, as the installed files have it: the build's own RUNPATH
# carries padding that reads as the current folder.
#   cmake -DFILES=a|b -P OrvexRunpath.cmake
string(REPLACE "|" ";" FILES "${FILES}")
foreach(f IN LISTS FILES)
  file(RPATH_SET FILE "${f}" NEW_RPATH "$ORIGIN")
endforeach()
