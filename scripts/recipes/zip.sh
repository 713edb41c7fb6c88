# shellcheck shell=bash disable=SC2154
unpack libzip
# The library keeps each entry's date as a time_t, which has 32 bits in this C run-time unless asked for 64: then
# entries dated from 2038 on lose their dates. Its users take the same setting from lib::zip.
CFLAGS=-D__MINGW_USE_VC2005_COMPAT cmake_install . -DENABLE_{COMMONCRYPTO,GNUTLS,MBEDTLS,OPENSSL,WINDOWS_CRYPTO,BZIP2,LZMA}=OFF \
  -DBUILD_{TOOLS,REGRESS,EXAMPLES,DOC}=OFF
