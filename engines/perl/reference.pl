# Perl run directly, for the Perl engine's differential test: reads cases
# (pattern, flags, text, replacement, each as hex of its UTF-8 bytes, on one
# line) and prints, per case, every match of m//g with its groups in UTF-16
# offsets and the hex of what s///g makes of the text with the replacement
# as Perl's own double-quoted string. Only for the test's own templates:
# Perl's parser runs what a template holds.
use strict;
no warnings;

sub unhex { my $s = pack('H*', substr($_[0], 1)); utf8::decode($s); $s }

sub utf16 {
  my ($text, $chars) = @_;
  my $before = substr($text, 0, $chars);
  my $astral = () = $before =~ /[^\x{0}-\x{FFFF}]/g;
  return $chars + $astral;
}

while (my $line = <STDIN>) {
  chomp $line;
  my ($pattern, $flags, $text, $replacement) = map { unhex($_) } split / /, $line;
  my $re = eval "qr/\$pattern/$flags";
  if (!defined $re) { print "error\t\n"; next }
  my @spans;
  while ($text =~ /$re/g) {
    my $span = utf16($text, $-[0]) . '-' . utf16($text, $+[0]);
    for my $g (1 .. $#+) {
      $span .= defined $-[$g] ? '/' . utf16($text, $-[$g]) . '-' . utf16($text, $+[$g]) : '/_';
    }
    push @spans, $span;
  }
  my $replaced = eval "\$text =~ s\x01\$re\x01$replacement\x01gr";
  if (!defined $replaced) { print "error\t\n"; next }
  utf8::encode($replaced);
  print((@spans ? join(' ', @spans) : 'none') . "\t" . unpack('H*', $replaced) . "\n");
}
