/* Byte offsets of a match, for quilvex_ruby.rb.
 *
 * MatchData#begin and #end count characters, and on a non-ASCII string Ruby
 * finds them by counting from the start of the string: asking after every
 * match of a scan makes a long text quadratic. Ruby 3.1 has no
 * MatchData#byteoffset, so this reads the byte offsets Onigmo left in the
 * match's registers, through Ruby's public C interface; the worker maps
 * bytes to UTF-16 once per text. */
#include <ruby.h>
#include <ruby/re.h>

/* QuilvexOffsets.of(match): [start, end, …] per register, group 0 first, -1
 * for a group that took no part. */
static VALUE offsets_of(VALUE self, VALUE match) {
  (void)self;
  if (!rb_obj_is_kind_of(match, rb_cMatch)) rb_raise(rb_eTypeError, "QuilvexOffsets.of needs a MatchData");
  const struct re_registers *regs = RMATCH_REGS(match);
  VALUE out = rb_ary_new_capa(2 * (long)regs->num_regs);
  for (int g = 0; g < regs->num_regs; ++g) {
    rb_ary_push(out, LONG2NUM(regs->beg[g]));
    rb_ary_push(out, LONG2NUM(regs->end[g]));
  }
  return out;
}

void Init_quilvex_offsets(void) {
  VALUE module = rb_define_module("QuilvexOffsets");
  rb_define_module_function(module, "of", offsets_of, 1);
}
