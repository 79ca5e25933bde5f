/* Byte offsets of the last match, for quilvex_perl.pl.
 *
 * Perl's @- and @+ count characters, and on a UTF-8 string each element is
 * found by counting from the start of the string (the match keeps a shared
 * copy of the whole string, so Perl's position cache doesn't help): reading
 * them after every match of //g makes a long non-ASCII text quadratic. The
 * regexp itself holds its groups as byte offsets into the string; this
 * returns those, and the worker maps bytes to UTF-16 once per text. */
#include "EXTERN.h"
#include "perl.h"
#include "XSUB.h"

/* Quilvex::Offsets::last_match(): (start, end) per group of the last
 * successful match in the caller's scope, group 0 first, -1 for a group that
 * took no part; nothing when no match has succeeded. A group counts as set
 * exactly when Perl's own @- and @+ would define it. */
XS(XS_Quilvex__Offsets_last_match) {
  dXSARGS;
  SP -= items;
  if (!PL_curpm) XSRETURN_EMPTY;
  REGEXP *rx = PM_GETRE(PL_curpm);
  if (!rx) XSRETURN_EMPTY;
  const U32 groups = RX_NPARENS(rx);
  EXTEND(SP, 2 * ((SSize_t)groups + 1));
  for (U32 g = 0; g <= groups; ++g) {
    const SSize_t start = RX_OFFS(rx)[g].start;
    const SSize_t end = RX_OFFS(rx)[g].end;
    const int set = start != -1 && end != -1;
    mPUSHi(set ? start : -1);
    mPUSHi(set ? end : -1);
  }
  PUTBACK;
}

XS_EXTERNAL(boot_Quilvex__Offsets) {
  dXSBOOTARGSAPIVERCHK;
  PERL_UNUSED_VAR(items);
  newXS("Quilvex::Offsets::last_match", XS_Quilvex__Offsets_last_match, __FILE__);
  Perl_xs_boot_epilog(aTHX_ ax);
}
