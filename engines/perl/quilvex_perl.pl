# Perl's regular expressions for Quilvex, served over pipes.
#
# The worker runs this with the system's perl and talks to it in frames: a
# 4-byte little-endian length, then the payload. The first frame out is
# Perl's version; after that every request frame gets one answer frame.
#
# Requests (integers little-endian, strings a uint32 byte length and UTF-8):
#   "C" flags pattern             qr// with the letters among i, m, s, x, n
#   "F" text limit:i64 has_template:u8 template budget:u64
# Answers:
#   compile: 0, group count | 1, Perl's message (the worker cleans it)
#   find:    0, matches, ints per match, byte offsets in the UTF-8 text
#            (-1 unset),
#            [one expansion per match] | 1 (past the budget) | 2, message
#
# Safety: patterns and templates may come from a share link or a project
# file, so nothing here may run code they carry. The pattern is interpolated
# from a variable into qr//, and Perl itself refuses (?{ }) and (??{ }) in a
# pattern built at run time unless `use re 'eval'` is on, which it never is.
# The template is never handed to Perl's parser (compiling "@{[ BEGIN {…} ]}"
# would already run code): it is read here, as the double-quoted string forms
# people write in s/// ($1, ${1}, $+{name}, $&, \u, \L…\E, …), and anything
# that would interpolate a variable or an expression is refused.
package Quilvex;

use strict;
use utf8; # the messages below hold ’ “ ” …
use warnings;
no warnings; # the user's pattern may warn; warnings would only reach stderr

our ($pattern, $flags, $text, $text_bytes, $compiled, $group_count) = ('', '', '', '', undef, 0);

# Quilvex::Offsets::last_match, from the extension beside this file: the
# byte offsets of the last match (Perl's @- and @+ would cost a count from
# the start of the text at every match).
{
  require DynaLoader;
  my $folder = __FILE__ =~ s{[^/]*\z}{}r;
  my $library = DynaLoader::dl_load_file("${folder}quilvex_offsets.so", 0)
    or die 'Couldn’t load quilvex_offsets.so: ' . DynaLoader::dl_error() . "\n";
  my $boot = DynaLoader::dl_find_symbol($library, 'boot_Quilvex__Offsets')
    or die 'quilvex_offsets.so has no boot_Quilvex__Offsets' . "\n";
  DynaLoader::dl_install_xsub('Quilvex::Offsets::bootstrap', $boot)->('Quilvex::Offsets');
}

binmode STDIN;
binmode STDOUT;
$| = 1;

sub read_exactly {
  my ($n) = @_;
  my $buffer = '';
  while (length($buffer) < $n) {
    my $got = read(STDIN, $buffer, $n - length($buffer), length($buffer));
    return undef unless $got;
  }
  return $buffer;
}

sub send_frame {
  my ($payload) = @_;
  print STDOUT pack('V', length $payload), $payload;
}

sub str {
  my ($s) = @_;
  my $bytes = $s;
  utf8::encode($bytes);
  return pack('V', length $bytes) . $bytes;
}

# Reads fields from a request: a cursor over its bytes.
sub take {
  my ($request, $at, $n) = @_;
  die "short request\n" if $$at + $n > length $$request;
  my $part = substr($$request, $$at, $n);
  $$at += $n;
  return $part;
}

sub take_string {
  my ($request, $at) = @_;
  my $s = take($request, $at, unpack('V', take($request, $at, 4)));
  utf8::decode($s);
  return $s;
}

sub compile {
  ($flags, $pattern) = @_;
  $compiled = undef;
  $flags =~ tr/imsxn//cd;
  # The flags become part of the code; the pattern stays in its variable.
  $compiled = eval "qr/\$Quilvex::pattern/$flags";
  if (!defined $compiled) {
    my $message = $@ || 'Perl couldn’t compile the pattern';
    if ($message =~ /^Eval-group not allowed at runtime/) {
      $message = 'Quilvex runs no code in a Perl pattern, so (?{ … }) and (??{ … }) are refused.';
    }
    return pack('C', 1) . str($message);
  }
  # An empty alternative matches "", and @+ then has an entry per group. It
  # comes first: after the pattern, a verb such as (*SKIP) or (*COMMIT)
  # would fail the whole match before the empty alternative is tried.
  '' =~ /|(?:$compiled)/;
  $group_count = $#+;
  return pack('CV', 0, $group_count);
}

# The refusal for a template that would interpolate more than a group.
sub refuse {
  my ($snippet) = @_;
  die "Quilvex runs no code in a Perl replacement, so “$snippet” is refused: "
    . "it expands \$1, \${1}, \$+{name}, \$&, \$`, \$', \\1, \\u, \\l, \\U…\\E and \\L…\\E.\n";
}

my %simple_escape = (t => "\t", n => "\n", r => "\r", f => "\f", e => "\e", a => "\a");

# The template as tokens: [text => string], [group => n], [name => name],
# [last], [pre], [post], [case => letter] (u l U L Q F E).
sub read_template {
  my ($t) = @_;
  my @tokens;
  my $literal = '';
  my $flush = sub { push @tokens, [text => $literal] if length $literal; $literal = '' };
  pos($t) = 0;
  while (pos($t) < length $t) {
    my $start = pos($t);
    if ($t =~ /\G\\([1-9])(?![0-9])/gc) { $flush->(); push @tokens, [group => $1] }
    elsif ($t =~ /\G\\([ulULQFE])/gc) { $flush->(); push @tokens, [case => $1, pos($t)] }
    elsif ($t =~ /\G\\([tnrfea])/gc) { $literal .= $simple_escape{$1} }
    elsif ($t =~ /\G\\x\{\s*([0-9A-Fa-f_]*)\s*\}/gc) { $literal .= chr(hex($1 eq '' ? '0' : $1)) }
    elsif ($t =~ /\G\\x([0-9A-Fa-f]{0,2})/gc) { $literal .= chr(hex($1 eq '' ? '0' : $1)) }
    elsif ($t =~ /\G\\o\{\s*([0-7_]+)\s*\}/gc) { $literal .= chr(oct($1)) }
    elsif ($t =~ /\G\\([0-7]{1,3})/gc) { $literal .= chr(oct($1)) }
    elsif ($t =~ /\G\\N\{U\+([0-9A-Fa-f_]+)\}/gc) { $literal .= chr(hex($1)) }
    elsif ($t =~ /\G\\N\{([^}]*)\}/gc) {
      require charnames;
      my $c = charnames::string_vianame($1);
      die "Unknown charname '$1'\n" unless defined $c;
      $literal .= $c;
    }
    elsif ($t =~ /\G\\c(.)/gcs) { $literal .= chr(ord(uc $1) ^ 64) }
    elsif ($t =~ /\G\\(.)/gcs) { $literal .= $1 }
    elsif ($t =~ /\G\\\z/gc) { $literal .= '\\' }
    # $0 is the program's name, not the match.
    elsif ($t =~ /\G\$([1-9][0-9]*)/gc || $t =~ /\G\$\{([1-9][0-9]*)\}/gc) {
      my $n = $1;
      # $1[0], $1{x} and $1->… would subscript a variable.
      refuse(substr($t, $start, 6)) if $t =~ /\G(?:\[|\{|->)/;
      $flush->();
      push @tokens, [group => $n];
    }
    elsif ($t =~ /\G\$\+\{(\w+)\}/gc) { $flush->(); push @tokens, [name => $1] }
    # $+ is the highest-numbered group that took part; $+[…] would index @+.
    elsif ($t =~ /\G\$\+(?![\[{])/gc) { $flush->(); push @tokens, ['last'] }
    elsif ($t =~ /\G\$&/gc) { $flush->(); push @tokens, [group => 0] }
    elsif ($t =~ /\G\$`/gc) { $flush->(); push @tokens, ['pre'] }
    elsif ($t =~ /\G\$'/gc) { $flush->(); push @tokens, ['post'] }
    # Any other $ before a character names a variable of Perl's own ($x, $0,
    # $$, ${\ …}): only one before a space or at the end stays a dollar.
    elsif ($t =~ /\G\$(?=\S)/gc) { refuse(substr($t, $start, 6)) }
    elsif ($t =~ /\G@(?=[\w{:\$_+\-])/gc) { refuse(substr($t, $start, 6)) }
    elsif ($t =~ /\G(.)/gcs) { $literal .= $1 }
  }
  $flush->();
  # Perl's lexer swaps the letters of "\L\u" and "\U\l" in its buffer as it
  # reads along, left to right.
  for my $i (0 .. $#tokens - 1) {
    my ($this, $next) = @tokens[$i, $i + 1];
    next unless $this->[0] eq 'case' && $next->[0] eq 'case';
    my $pair = $this->[1] . $next->[1];
    @tokens[$i, $i + 1] = ($next, $this) if $pair eq 'Lu' || $pair eq 'Ul';
  }
  check_case_calls(\@tokens, $t);
  return \@tokens;
}

# Perl's lexer turns each case letter into a call of a function on what
# follows it. A \U, \L or \F that closes a letter with nothing after it yet
# leaves an empty call there, which Perl refuses as a syntax error (quoting
# the template up to that letter).
sub check_case_calls {
  my ($tokens, $t) = @_;
  my @open;    # per open letter: [letter, how many items it holds]
  for (my $i = 0; $i < @$tokens; ++$i) {
    my $token = $tokens->[$i];
    if ($token->[0] ne 'case') { ++$open[-1][1] if @open; next }
    my $c = $token->[1];
    my $next = $tokens->[$i + 1];
    if ($c ne 'E' && $next && $next->[0] eq 'case' && $next->[1] eq 'E') { ++$i; next }
    if ($c eq 'E') {
      while (@open) { last if (pop @open)->[0] =~ /[QFLU]/ }
      next;
    }
    if ($c =~ /[LUF]/) {
      while (grep { $_->[0] =~ /[LUF]/ } @open) {
        my $closed = pop @open;
        die 'syntax error near "' . substr($t, 0, $token->[2]) . "\"\n" if $closed->[1] == 0;
      }
    }
    ++$open[-1][1] if @open;
    push @open, [$c, 0];
  }
}

# The text between two byte offsets of the UTF-8 text, as characters.
sub piece {
  my ($from, $to) = @_;
  my $s = substr($text_bytes, $from, $to - $from);
  utf8::decode($s);
  return $s;
}

# What a token other than a case change stands for in one match.
sub token_value {
  my ($token, $offsets) = @_;
  my $kind = $token->[0];
  return $token->[1] if $kind eq 'text';
  if ($kind eq 'group') {
    my $g = $token->[1];
    my ($from, $to) = $g <= $group_count ? @$offsets[2 * $g, 2 * $g + 1] : (-1, -1);
    return $from >= 0 ? piece($from, $to) : '';
  }
  return $+{ $token->[1] } // '' if $kind eq 'name';
  return $+ // '' if $kind eq 'last';
  return piece(0, $offsets->[0]) if $kind eq 'pre';
  return piece($offsets->[1], length $text_bytes);    # post
}

# One match's expansion, with the case rules of Perl's lexer (toke.c): each
# of \u \l \U \L \F \Q opens a frame whose text, once closed, goes through
# ucfirst, lcfirst, uc, lc, fc or quotemeta, so a \u before an empty group
# capitalises what follows it (read_template has already swapped "\L\u"
# into "\u\L", as the lexer does). A letter directly before \E does
# nothing, nor does that \E. A new \U, \L or \F first closes the frames
# down to below the last \U, \L or \F. \E closes the
# \u and \l frames on top and then one more; an \E with nothing open does
# nothing. The end of the template closes everything.
# A template without case changes is only its values, one after the other.
my %case_op = (
  u => sub { ucfirst $_[0] }, l => sub { lcfirst $_[0] },
  U => sub { uc $_[0] }, L => sub { lc $_[0] }, F => sub { CORE::fc($_[0]) }, Q => sub { quotemeta $_[0] },
);

sub expand {
  my ($tokens, $offsets, $has_case) = @_;
  return join '', map { token_value($_, $offsets) } @$tokens unless $has_case;
  my @frames = (['', '']);    # [op, text so far]
  my $close = sub {
    my $frame = pop @frames;
    $frames[-1][1] .= $case_op{ $frame->[0] }->($frame->[1]);
    return $frame->[0];
  };
  for (my $i = 0; $i < @$tokens; ++$i) {
    my $token = $tokens->[$i];
    if ($token->[0] ne 'case') {
      $frames[-1][1] .= token_value($token, $offsets);
      next;
    }
    my $c = $token->[1];
    my $next = $tokens->[$i + 1];
    if ($c ne 'E' && $next && $next->[0] eq 'case' && $next->[1] eq 'E') {
      ++$i;    # a letter right before \E is dropped with it
      next;
    }
    if ($c eq 'E') {
      while (@frames > 1) { last if $close->() =~ /[QFLU]/ }
      next;
    }
    if ($c =~ /[LUF]/) {
      $close->() while @frames > 1 && grep { $_->[0] =~ /[LUF]/ } @frames[1 .. $#frames];
    }
    push @frames, [$c, ''];
  }
  $close->() while @frames > 1;
  return $frames[0][1];
}

sub find {
  my ($limit, $has_template, $template, $budget) = @_;
  return pack('C', 2) . str('No pattern is compiled') unless defined $compiled;
  my ($tokens, $has_case);
  if ($has_template) {
    $tokens = eval { read_template($template) };
    return pack('C', 2) . str($@) unless $tokens;
    $has_case = grep { $_->[0] eq 'case' } @$tokens;
  }
  my @spans;
  my @expansions;
  my $count = 0;
  my $length = length $text;
  my $record = sub {
    my @offsets = Quilvex::Offsets::last_match();
    # The compiled pattern's own groups, whatever the match reports past them.
    push @offsets, -1 while @offsets < 2 * ($group_count + 1);
    $#offsets = 2 * $group_count + 1;
    push @spans, @offsets;
    $count++;
    if ($tokens) {
      my $expansion = expand($tokens, \@offsets, $has_case);
      my $matched = substr($text_bytes, $offsets[0], $offsets[1] - $offsets[0]);
      utf8::decode($matched);
      $length += length($expansion) - length($matched);
      die "too long\n" if $length > $budget;
      push @expansions, $expansion;
    }
  };
  my $ok = eval {
    if ($limit == 1) {
      $record->() if $text =~ /$compiled/;
    } else {
      while ($text =~ /$compiled/g) {
        $record->();
        last if $limit >= 0 && $count >= $limit;
      }
    }
    1;
  };
  if (!$ok) {
    return pack('C', 1) if $@ eq "too long\n";
    return pack('C', 2) . str($@);
  }
  my $out = pack('CVV', 0, $count, 2 * ($group_count + 1)) . pack('l<*', @spans);
  $out .= str($_) for @expansions;
  return $out;
}

sub answer {
  my ($request) = @_;
  my $at = 0;
  my $op = take(\$request, \$at, 1);
  if ($op eq 'C') {
    my $f = take_string(\$request, \$at);
    return compile($f, take_string(\$request, \$at));
  }
  if ($op eq 'F') {
    $text = take_string(\$request, \$at);
    $text_bytes = $text;
    utf8::encode($text_bytes);
    my $limit = unpack('q<', take(\$request, \$at, 8));
    my $has = unpack('C', take(\$request, \$at, 1));
    my $template = take_string(\$request, \$at);
    my $budget = unpack('Q<', take(\$request, \$at, 8));
    return find($limit, $has, $template, $budget);
  }
  return pack('C', 2) . str('Unknown request');
}

send_frame(sprintf('%vd', $^V));
while (defined(my $header = read_exactly(4))) {
  my $length = unpack('V', $header);
  my $request = $length ? read_exactly($length) : '';
  last unless defined $request;
  my $reply = eval { answer($request) };
  $reply = pack('C', 2) . str($@ || 'The request failed') unless defined $reply;
  send_frame($reply);
}
