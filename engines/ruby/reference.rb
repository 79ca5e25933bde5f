# Ruby's Regexp run directly, for the Ruby engine's differential test: reads
# cases (pattern, flags, text, replacement, each as hex of its UTF-8 bytes,
# on one line) and prints, per case, every match of String#scan with its
# groups in UTF-16 offsets and the hex of what String#gsub makes.
$VERBOSE = nil

def unhex(field)
  [field[1..]].pack("H*").force_encoding(Encoding::UTF_8)
end

def utf16(text, chars)
  text[0, chars].encode(Encoding::UTF_16LE).bytesize / 2
end

$stdin.each_line do |line|
  pattern, flags, text, replacement = line.split.map { |f| unhex(f) }
  begin
    options = 0
    options |= Regexp::IGNORECASE if flags.include?("i")
    options |= Regexp::EXTENDED if flags.include?("x")
    options |= Regexp::MULTILINE if flags.include?("m")
    regexp = Regexp.new(pattern, options)
    spans = []
    text.scan(regexp) do
      m = $~
      span = "#{utf16(text, m.begin(0))}-#{utf16(text, m.end(0))}"
      (1...m.size).each do |g|
        span += m.begin(g).nil? ? "/_" : "/#{utf16(text, m.begin(g))}-#{utf16(text, m.end(g))}"
      end
      spans << span
    end
    replaced = text.gsub(regexp, replacement)
    puts "#{spans.empty? ? 'none' : spans.join(' ')}\t#{replaced.b.unpack1('H*')}"
  rescue StandardError
    puts "error\t"
  end
end
