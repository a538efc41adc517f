# SPDX-License-Identifier: MIT
# Writes the service worker with its cache named after the contents of FILES, so that any
# change to the page makes a new cache. cmake -DTEMPLATE=sw.js -DOUT=F -DFILES="a;b" -P this
set(all "")
foreach(f ${FILES})
  file(SHA256 ${f} one)
  string(APPEND all ${one})
endforeach()
string(SHA256 digest "${all}")
string(SUBSTRING ${digest} 0 16 KOLVARI_PAGE_VERSION)
configure_file(${TEMPLATE} ${OUT} @ONLY)
