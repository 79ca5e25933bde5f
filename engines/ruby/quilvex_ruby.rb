# Ruby's Regexp (Onigmo) for Quilvex, served over pipes.
#
# The worker runs this with `ruby --disable-gems` and talks to it in frames: a
# 4-byte little-endian length, then the payload. The first frame out is
# RUBY_VERSION; after that every request frame gets one answer frame.
#
# Requests (integers little-endian, strings a uint32 byte length and UTF-8):
#   "C" options:u8 pattern        options are Onigmo's bits: i 1, x 2, m 4
#   "F" text limit:i64 has_template:u8 template budget:u64
# Answers:
#   compile: 0, group count, name count, per name (name, count, numbers)
#            | 1, Ruby's message without the pattern Ruby appends to it
#   find:    0, matches, ints per match, byte offsets in the UTF-8 text
#            (-1 unset),
#            [one expansion per match] | 1 (past the budget) | 2, message
#
# Matches are those of String#scan (String#match for the first one only), and
# an expansion is what String#gsub makes of the template for that match. The
# template is read here rather than handed to gsub so that each match's
# expansion is known and the running length can stop a replacement that would
# grow without bound; the differential test holds this to gsub itself.

$VERBOSE = nil # Onigmo's warnings about the user's pattern would only reach stderr.

# QuilvexOffsets.of(match), from the extension beside this file: a match's
# byte offsets (MatchData#begin would count characters from the start of the
# text at every match).
require File.join(__dir__, "quilvex_offsets")

class QuilvexRuby
  def initialize(input, output)
    @in = input
    @out = output
    @regexp = nil
    @group_count = 0
  end

  def serve
    send_frame(RUBY_VERSION.b)
    while (request = read_frame)
      send_frame(answer(request))
    end
  end

  private

  def read_frame
    header = @in.read(4)
    return nil if header.nil? || header.bytesize < 4
    length = header.unpack1("V")
    payload = length.zero? ? "".b : @in.read(length)
    return nil if payload.nil? || payload.bytesize < length
    payload
  end

  def send_frame(payload)
    @out.write([payload.bytesize].pack("V"), payload)
    @out.flush
  end

  def answer(request)
    reader = Reader.new(request)
    case reader.byte.chr
    when "C" then compile(reader.byte, reader.string)
    when "F" then find(reader.string, reader.int64, reader.byte == 1, reader.string, reader.uint64)
    else [2].pack("C") + str("Unknown request")
    end
  end

  def str(text)
    bytes = text.to_s.dup.force_encoding(Encoding::UTF_8).scrub.b
    [bytes.bytesize].pack("V") + bytes
  end

  def compile(options, pattern)
    @regexp = nil
    pattern.force_encoding(Encoding::UTF_8)
    begin
      regexp = Regexp.new(pattern, options & 7)
    rescue RegexpError => e
      # "{message}: /{pattern}/{options}": the worker adds the pattern as the
      # user wrote it (Ruby's own copy escapes slashes).
      message = e.message
      cut = message.index(": /")
      message = message[0, cut] if cut
      return [1].pack("C") + str(message)
    end
    @regexp = regexp
    # Ruby has no call for the number of groups: an empty alternative makes
    # the pattern match "" with every group present in the MatchData. It comes
    # first, so nothing in the pattern is tried. The line feed ends an x-mode
    # comment that would otherwise hide the ")".
    @group_count = Regexp.new("|(?:#{pattern}\n)", options & 7).match("").size - 1
    names = @regexp.named_captures
    out = [0, @group_count, names.size].pack("CVV")
    names.each do |name, numbers|
      out << str(name) << [numbers.size].pack("V") << numbers.pack("V*")
    end
    out
  end

  def find(text, limit, has_template, template, budget)
    text.force_encoding(Encoding::UTF_8)
    template.force_encoding(Encoding::UTF_8)
    return [2].pack("C") + str("No pattern is compiled") unless @regexp
    width = 2 * (@group_count + 1)
    spans = []
    expansions = []
    count = 0
    length = text.length
    tokens = read_template(template) if has_template
    record = lambda do |m|
      offsets = QuilvexOffsets.of(m)
      offsets.fill(-1, offsets.size...width)
      spans.concat(offsets.first(width))
      count += 1
      if has_template
        expansion = expand(tokens, m)
        length += expansion.length - m[0].length
        throw :too_long if length > budget
        expansions << expansion
      end
    end
    too_long = true
    catch(:too_long) do
      if limit == 1
        m = @regexp.match(text)
        record.call(m) if m
      else
        text.scan(@regexp) do
          record.call($~)
          break if limit >= 0 && count >= limit
        end
      end
      too_long = false
    end
    return [1].pack("C") if too_long
    out = [0, count, width].pack("CVV") + spans.pack("l<*")
    expansions.each { |e| out << str(e) }
    out
  rescue StandardError => e
    [2].pack("C") + str(e.message)
  end

  # The template as rb_reg_regsub reads it: \0 and \& the match, \1 to \9 a
  # group (unless named groups turned numbered capture off), \k<name>, \` and
  # \' the text before and after, \+ the highest-numbered group that took
  # part, \\ one backslash; any other pair stays. Read once per run into
  # tokens: a String is itself, an Integer a group, :pre, :post and :last,
  # [:name, numbers], and [:error, exception] for a reference that
  # rb_reg_regsub would raise on only when a match is expanded.
  def read_template(template)
    return [template] unless template.include?("\\")
    numbered = @regexp.names.empty?
    tokens = []
    literal = +""
    i = 0
    n = template.length
    while i < n
      j = template.index("\\", i)
      if j.nil? || j + 1 >= n
        literal << template[i..]
        break
      end
      literal << template[i...j]
      c = template[j + 1]
      i = j + 2
      token =
        case c
        when "1", "2", "3", "4", "5", "6", "7", "8", "9" then numbered ? c.ord - 48 : ""
        when "0", "&" then 0
        when "+" then :last
        when "`" then :pre
        when "'" then :post
        when "\\" then "\\"
        when "k"
          if template[i] == "<"
            close = template.index(">", i + 1)
            if close.nil?
              [:error, RuntimeError.new("invalid group name reference format")]
            else
              name = template[(i + 1)...close]
              i = close + 1
              numbers = @regexp.named_captures[name]
              numbers ? [:name, numbers] : [:error, IndexError.new("undefined group name reference: #{name}")]
            end
          else
            "\\k"
          end
        else
          "\\" + c
        end
      if token.is_a?(String)
        literal << token
      else
        tokens << literal unless literal.empty?
        literal = +""
        tokens << token
      end
    end
    tokens << literal unless literal.empty?
    tokens
  end

  # One match's expansion of the template's tokens.
  def expand(tokens, m)
    out = +""
    tokens.each do |token|
      case token
      when String then out << token
      when Integer then out << (m[token] || "")
      when :pre then out << m.pre_match
      when :post then out << m.post_match
      when :last
        last = @group_count.downto(1).find { |k| !m[k].nil? }
        out << m[last] if last
      else
        kind, value = token
        raise value if kind == :error
        number = value.reverse.find { |k| !m.begin(k).nil? } || value.last
        out << (m[number] || "")
      end
    end
    out
  end

  class Reader
    def initialize(bytes)
      @bytes = bytes
      @at = 0
    end

    def byte
      take(1).unpack1("C")
    end

    def int64
      take(8).unpack1("q<")
    end

    def uint64
      take(8).unpack1("Q<")
    end

    def string
      take(take(4).unpack1("V"))
    end

    private

    def take(n)
      raise ArgumentError, "short request" if @at + n > @bytes.bytesize
      part = @bytes.byteslice(@at, n)
      @at += n
      part
    end
  end
end

$stdin.binmode
$stdout.binmode
QuilvexRuby.new($stdin, $stdout).serve
