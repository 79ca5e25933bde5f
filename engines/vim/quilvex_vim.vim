" Vim's own regexp engine for Quilvex, as :%s searches and replaces.
"
" The worker starts this with `vim -u NONE -i NONE -N -n -es -S` and
" $QUILVEX_VIM_EXCHANGE naming a private folder of its own. Every request is
" the file request.json in that folder (the text, when it changes, the file
" text) and the one fixed line `call QxServe()` on standard input; every
" answer is one line of JSON written to descriptor 3. The user's pattern,
" replacement and text only ever reach Vim as data: decoded from JSON into
" variables or read into the buffer, never put on a command line.
"
" Requests:
"   {"op": "vm_compile", "pattern", "wrappable", "attempt", "bounds": [...],
"    "fails": [...], "lookaround", "multiline", "icase"}
"   {"op": "vm_find", "reload", "all", "limit", "template" (or null), "room"}
" Answers: {"ok": true} | {"error": message} |
"   {"hits": [[start, end, g1 start, g1 end, ...], ...],
"    "expansions": [[line, ...], ...]} | {"tooLong": true}
" Offsets are UTF-8 byte offsets into the text; -1 marks a group that took
" no part. An expansion is a list of lines: Quilvex joins them with line
" feeds, and a line feed inside one is a NUL (as in Vim's own buffer).
"
" The adapter sends the pattern in forms it made from the user's
" (engines/adapters/vim/vim_pattern.h): "wrappable" can be put inside
" \%(...\) after a column condition; "attempt" has the user's \zs and \ze
" made empty groups, so a match reports where its attempt began and ended;
" bounds[k] also has \zs and \ze around group k+1, so the same attempt
" reports that group's last span; fails[k] can't match group k+1.
"
" What runs per match is in :def functions, compiled by Vim 9 (legacy
" functions are about ten times slower here).

set encoding=utf-8
set nocompatible noswapfile nomore noignorecase nosmartcase magic
set undolevels=-1 shortmess=aoOstTWAIcFS report=999999
set cpoptions=aABceFs

let s:dir = $QUILVEX_VIM_EXCHANGE
let s:size = 0
let s:pattern = ''

function! s:Reply(value) abort
  call writefile([json_encode(a:value)], '/dev/fd/3', 'a')
endfunction

" The message of a caught error: Vim's own "E54: Unmatched \(".
function! s:Message(exception) abort
  let at = match(a:exception, 'E\d\+:')
  return at >= 0 ? a:exception[at :] : a:exception
endfunction

" The text becomes the buffer as Vim reads a file: split at line feeds, a
" final line feed ending the last line rather than starting an empty one,
" and a NUL kept in its line (readfile gives it as a line feed, which is how
" Vim's buffer holds a NUL).
function! s:LoadText() abort
  let lines = readfile(s:dir . '/text', 'b')
  let s:size = getfsize(s:dir . '/text')
  " No copy of the text stays behind on disk.
  call delete(s:dir . '/text')
  if len(lines) > 1 && lines[-1] ==# ''
    call remove(lines, -1)
  endif
  if empty(lines)
    let lines = ['']
  endif
  silent %delete _
  call setline(1, lines)
endfunction

" Line starts come from Vim's own line index: Vim's lists are linked, so
" indexing a list of them by line would walk it.
def s:Start(lnum: number): number
  return lnum == 1 ? 0 : line2byte(lnum) - 1
enddef

def s:Flat(lnum: number, cnum: number): number
  return lnum > line('$') ? s:size + cnum : s:Start(lnum) + cnum
enddef

" [line, col] of a byte offset; past the last line's end, the line after it.
def s:LineCol(offset: number): list<number>
  var lnum = offset == 0 ? 1 : byte2line(offset + 1)
  if lnum < 1 || (lnum == line('$') && offset > s:Start(lnum) + strlen(getline(lnum)))
    return [line('$') + 1, 0]
  endif
  return [lnum, offset - s:Start(lnum)]
enddef

" The pattern searched from column `col` of a line on: attempts start there
" or later, and everything before still counts for \<, lookbehind and ^.
def s:From(pat: string, cnum: number): string
  if cnum == 0
    return pat
  endif
  var engine = ''
  var rest = pat
  if strpart(rest, 0, 4) == '\%#='
    engine = strpart(rest, 0, 5)
    rest = strpart(rest, 5)
  endif
  return engine .. '\%>' .. string(cnum) .. 'c\%(' .. rest .. '\m\)'
enddef

" --- Compiling --------------------------------------------------------------

function! s:Compile(request) abort
  let s:pattern = ''
  let &ignorecase = a:request.icase ? 1 : 0
  " :s with an empty pattern takes the last one used; a fresh Vim has none.
  if a:request.pattern ==# ''
    return {'error': 'E35: No previous regular expression'}
  endif
  try
    call matchstr('', a:request.pattern)
  catch
    return {'error': s:Message(v:exception)}
  endtry
  for variant in [a:request.wrappable, a:request.attempt] + a:request.bounds + a:request.fails
    try
      call matchstr('', s:From(variant, 1))
    catch
      return {'error': "Quilvex couldn\u2019t tell where this pattern\u2019s groups are (" . s:Message(v:exception) . ')'}
    endtry
  endfor
  let s:pattern = a:request.pattern
  let s:wrappable = a:request.wrappable
  let s:attempt = a:request.attempt
  let s:bounds = a:request.bounds
  let s:fails = a:request.fails
  let s:has_bounds = a:request.attempt !=# a:request.wrappable
  let s:lookaround = a:request.lookaround
  let s:multiline = a:request.multiline
  return {'ok': v:true}
endfunction

" --- Searching ----------------------------------------------------------------

" A match where :s stands in its expression: its start and end offsets, the
" line and column it starts at, its length in characters and which groups
" matched no text.
def s:HitHere(): dict<any>
  var lnum = line('.')
  var cnum = col('.') - 1
  var start = (lnum == 1 ? 0 : line2byte(lnum) - 1) + cnum
  var whole = submatch(0)
  var texts: list<string> = []
  for k in range(1, len(s:bounds))
    add(texts, submatch(k))
  endfor
  return {s: start, e: start + strlen(whole), l: lnum, c: cnum, chars: strchars(whole), whole: whole, texts: texts}
enddef

" The expression of the bulk walk: every match :s finds, until one runs on
" into a later line (:s with n would then go on in the next line, where the
" real :s goes on after the match) or enough are found.
def g:QxHit(): string
  if s:stopped
    return ''
  endif
  var hit = s:HitHere()
  add(s:found, hit)
  if hit.e > hit.s - hit.c + strlen(getline(hit.l))
    s:next = s:LineCol(hit.e)
    s:stopped = 1
  elseif s:limit > 0 && len(s:found) >= s:limit
    s:stopped = 1
  endif
  if s:stopped
    throw 'QxStop'
  endif
  return ''
enddef

" The expression of a single search: where the match starts and ends.
def g:QxOne(): string
  if !empty(s:one)
    return ''
  endif
  if s:one_full
    s:one = s:HitHere()
  else
    var lnum = line('.')
    var start = (lnum == 1 ? 0 : line2byte(lnum) - 1) + col('.') - 1
    s:one = {s: start, e: start + strlen(submatch(0)), l: lnum, c: col('.') - 1}
  endif
  return ''
enddef

" The first match whose attempt starts in `line` at `col` or later; `full`
" for one of the run's own matches, with what HitHere records.
def s:One(pat: string, lnum: number, cnum: number, full = false): dict<any>
  s:one = {}
  s:one_full = full
  @/ = cnum == 0 ? pat : s:From(pat, cnum)
  silent execute ':' .. string(lnum) .. 's//\=g:QxOne()/ne'
  return s:one
enddef

function! s:Full() abort
  return s:limit > 0 && len(s:found) >= s:limit
endfunction

" :s's loop (do_sub in ex_cmds.c) on one line from `col`, one search at a
" time. `prev` is the column where the last match ended (-1 at a line's
" start, where the first search is always made); `again` says that match ran
" over a line break, after which :s searches once more in the line it ended
" in even without g. Before every later search, as :s does: without g (and
" no such match) it stops; an empty match where the last one ended is
" skipped by one character; and when the search would start at the end of
" the line after a match within one line, it stops there, unless the
" pattern can match a line break (so "\ze" on "ab" makes no match after b).
" A match may start in a later line than its search (a line break before
" \zs): :s goes on in that line, and when it then stops without searching
" again it takes up the line after the one that search began in.
" Returns the line to go on after.
function! s:Chain(line, col, prev, again) abort
  let [line, col, prev, again] = [a:line, a:col, a:prev, a:again]
  let first = a:prev < 0
  let lines = again ? 2 : 1
  let resume = -1
  while line <= line('$') && !s:Full()
    if !first
      if (!s:all && !again) || (lines <= 1 && !s:multiline && col >= strlen(getline(line)))
        if resume > 0
          let s:reordered = 1
          return resume
        endif
        return line
      endif
    endif
    let hit = s:One(s:has_bounds || col > 0 ? s:wrappable : s:pattern, line, col, v:true)
    if empty(hit)
      break
    endif
    let first = v:false
    let again = v:false
    if col == prev && hit.l == line && hit.e == s:Flat(line, col)
      let text = getline(line)
      if col >= strlen(text)
        break
      endif
      " One character on (a NUL, held as a line feed, is one byte).
      let col += max([1, strlen(matchstr(text, '.', col))])
      let lines = 1
      let resume = -1
      continue
    endif
    let hit.origin = [line, col]
    call add(s:found, hit)
    let resume = hit.l > line ? line : -1
    let [end_line, end_col] = s:LineCol(hit.e)
    let lines = end_line - hit.l + 1
    let again = end_line > hit.l && end_line <= line('$')
    let [line, col, prev] = [end_line, end_col, end_col]
  endwhile
  return line
endfunction

" A line searched again after a match that started in it (see Chain) may
" find matches the real :s, searching the line already replaced, never
" sees: those overlapping an earlier match are dropped, and the rest are
" put in text order.
function! s:InOrder() abort
  call sort(s:found, {a, b -> a.s != b.s ? a.s - b.s : a.e - b.e})
  let kept = []
  for hit in s:found
    if !empty(kept) && (hit.s < kept[-1].e || (hit.s == kept[-1].s && hit.e == kept[-1].e))
      continue
    endif
    call add(kept, hit)
  endfor
  let s:found = kept
endfunction

function! s:Walk() abort
  let s:found = []
  let s:reordered = 0
  let line = 1
  while line <= line('$') && !s:Full()
    if s:has_bounds
      " Each match's attempt is looked for again from where its search
      " began, so walk one search at a time.
      let line = s:Chain(line, 0, -1, v:false) + 1
      continue
    endif
    let s:stopped = 0
    let s:next = []
    let @/ = s:pattern
    try
      execute 'silent ' . line . ',$s//\=g:QxHit()/' . (s:all ? 'g' : '') . 'ne'
    catch /^QxStop$/
    endtry
    if empty(s:next)
      break
    endif
    let line = s:Chain(s:next[0], s:next[1], s:next[1], v:true) + 1
  endwhile
  if s:reordered
    call s:InOrder()
  endif
endfunction

" --- Groups -----------------------------------------------------------------

" A form with one character more taken after what it matches (any, a line
" break too), its own meaning kept: `$` before \) stays an anchor.
def s:Extended(form: string): string
  var engine = ''
  var rest = form
  if strpart(rest, 0, 4) == '\%#='
    engine = strpart(rest, 0, 5)
    rest = strpart(rest, 5)
  endif
  return engine .. '\%(' .. rest .. '\m\)\%(\_.\)\='
enddef

" Vim's functions give a group's text, not its place. The match's attempt
" is searched again with \zs and \ze around the group: \zs and \ze keep
" the last place the match passed them, as a group does, and change nothing
" about whether or how it matches. A group that took no part leaves the
" attempt's own span, which tells it apart from any group with text.
def s:Groups(hit: dict<any>): list<number>
  var spans: list<number> = [hit.s, hit.e]
  if empty(s:bounds)
    return spans
  endif
  var tried: dict<any> = hit
  if s:has_bounds
    tried = s:One(s:attempt, hit.origin[0], hit.origin[1])
    if empty(tried)
      return spans + repeat([-1], 2 * len(s:bounds))
    endif
  endif
  var lnum: number = tried.l
  var cnum: number = tried.c
  var extended: dict<any> = {}
  for k in range(len(s:bounds))
    # Without a lookaround a group lies inside its match's attempt, so a
    # text found there once can only be in that one place.
    var text: string = hit.texts[k]
    if text != '' && !s:lookaround && !s:has_bounds
      var pos = stridx(hit.whole, text)
      if pos >= 0 && stridx(hit.whole, text, pos + 1) < 0
        extend(spans, [hit.s + pos, hit.s + pos + strlen(text)])
        continue
      endif
    endif
    var group = s:One(s:bounds[k], lnum, cnum)
    if empty(group)
      extend(spans, [-1, -1])
      continue
    endif
    var took_part = text != ''
    if !took_part
      if group.s != group.e
        took_part = false
      elseif group.s != tried.s || tried.e != tried.s
        took_part = true
      else
        # An empty group in an empty attempt at the same place. With one
        # character more taken after the attempt, the group's \ze still
        # holds the end at the group if the group was passed (also inside
        # a lookaround that failed but kept it, as Vim does after \@>),
        # and the end moves on if not.
        if empty(extended)
          extended = s:One(s:Extended(s:attempt), lnum, cnum)
        endif
        var probe = !empty(extended) && extended.e > tried.e ? s:One(s:Extended(s:bounds[k]), lnum, cnum) : {}
        if !empty(probe)
          took_part = probe.e == group.e
        else
          # Nothing to take after the attempt: the group took part when the
          # attempt can't go the same way without it.
          var failed = s:One(s:fails[k], lnum, cnum)
          took_part = empty(failed) || failed.s != tried.s || failed.e != tried.e
        endif
      endif
    endif
    extend(spans, took_part ? [group.s, group.e] : [-1, -1])
  endfor
  return spans
enddef

" --- Replacing --------------------------------------------------------------

" The text between two offsets as lines (a line feed inside one is a NUL).
def s:Lines(first: number, stop: number): list<string>
  if first < 0
    return ['']
  endif
  var [lnum, cnum] = s:LineCol(first)
  var [end_line, end_col] = s:LineCol(stop)
  var out: list<string> = []
  while lnum < end_line
    add(out, strpart(getline(lnum), cnum))
    [lnum, cnum] = [lnum + 1, 0]
  endwhile
  add(out, lnum <= line('$') ? strpart(getline(lnum), cnum, end_col - cnum) : '')
  return out
enddef

" The template read once, as vim_regsub reads it with 'magic' on: & and \0
" the match, \1 to \9 a group, \u \l one character's case, \U \L \e \E a
" run's, \r or a carriage return a line break, \n a NUL, \t a tab, \b a
" backspace, a backslash before any other character that character. `~`,
" the previous :s replacement, is gone beforehand (no run has one). Tokens:
" [0, text] characters, [1] a line break, [2, k] group k, [3, case] a case
" change ('u', 'l', 'U', 'L' or '' for \e and \E).
function! s:Parse(template) abort
  let tokens = []
  let chars = split(a:template, '\zs')
  let i = 0
  let n = len(chars)
  while i < n
    let c = chars[i]
    let i += 1
    if c ==# '&'
      call add(tokens, [2, 0])
      continue
    endif
    if c ==# "\r"
      call add(tokens, [1])
      continue
    endif
    if c ==# '\' && i < n
      let d = chars[i]
      let i += 1
      if d =~# '^\d$'
        call add(tokens, [2, str2nr(d)])
      elseif d =~# '^[uUlL]$'
        call add(tokens, [3, d])
      elseif d ==# 'e' || d ==# 'E'
        call add(tokens, [3, ''])
      elseif d ==# 'r'
        call add(tokens, [1])
      else
        call s:Literal(tokens, get({'n': "\n", 't': "\t", 'b': "\b"}, d, d))
      endif
      continue
    endif
    call s:Literal(tokens, c)
  endwhile
  return tokens
endfunction

function! s:Literal(tokens, c) abort
  if !empty(a:tokens) && a:tokens[-1][0] == 0
    let a:tokens[-1][1] .= a:c
  else
    call add(a:tokens, [0, a:c])
  endif
endfunction

" The groups a template uses.
function! s:Used(tokens) abort
  let used = {}
  for token in a:tokens
    if token[0] == 2
      let used[token[1]] = 1
    endif
  endfor
  return used
endfunction

" What :s puts for one match, as lines. `groups` holds each used group's
" text as lines; a group's own carriage returns and backslashes are kept as
" they are, untouched by case changes.
def s:Expand(tokens: list<any>, groups: dict<any>): list<string>
  var out: list<string> = ['']
  var single = ''
  var span_case = ''
  for token in tokens
    if token[0] == 3
      if token[1] == 'u' || token[1] == 'l'
        single = token[1]
      elseif token[1] == ''
        [single, span_case] = ['', '']
      else
        span_case = token[1]
      endif
    elseif token[0] == 1
      # A carriage return takes a pending \u or \l on its way.
      single = ''
      add(out, '')
    elseif token[0] == 0
      if single == '' && span_case == ''
        out[-1] ..= token[1]
      else
        var changed = s:Case(token[1], single, span_case)
        single = changed[1]
        out[-1] ..= changed[0]
      endif
    else
      var lines: list<string> = get(groups, string(token[1]), [''])
      for j in range(len(lines))
        if j > 0
          add(out, '')
        endif
        if single == '' && span_case == ''
          out[-1] ..= lines[j]
          continue
        endif
        for ch in split(lines[j], '\zs')
          if ch == "\r" || ch == '\'
            out[-1] ..= ch
          else
            var changed = s:Case(ch, single, span_case)
            single = changed[1]
            out[-1] ..= changed[0]
          endif
        endfor
      endfor
    endif
  endfor
  return out
enddef

" Characters through the pending case changes: a \u or \l takes the next
" character alone, before any \U or \L.
def s:Case(text: string, single: string, span_case: string): list<string>
  var rest = text
  var first = ''
  var pending = single
  if single != '' && rest != ''
    var ch = strcharpart(rest, 0, 1)
    first = single == 'u' ? toupper(ch) : tolower(ch)
    rest = strcharpart(rest, 1)
    pending = ''
  endif
  if span_case != ''
    rest = span_case == 'U' ? toupper(rest) : tolower(rest)
  endif
  return [first .. rest, pending, span_case]
enddef

" regtilde with no previous replacement: every ~ that no backslash escapes
" is dropped.
function! s:WithoutTilde(template) abort
  let out = ''
  let chars = split(a:template, '\zs')
  let i = 0
  while i < len(chars)
    if chars[i] ==# '\' && i + 1 < len(chars)
      let out .= chars[i] . chars[i + 1]
      let i += 2
      continue
    endif
    if chars[i] !=# '~'
      let out .= chars[i]
    endif
    let i += 1
  endwhile
  return out
endfunction

function! s:Find(request) abort
  if a:request.reload
    call s:LoadText()
  endif
  if s:pattern ==# ''
    return {'error': 'No pattern is compiled.'}
  endif
  let s:all = a:request.all
  let s:limit = a:request.limit
  " \%# in a pattern is the cursor: where a fresh Vim has it, not where the
  " last run left it.
  call cursor(1, 1)
  call s:Walk()
  return s:Collect(a:request.room, a:request.template isnot v:null)
endfunction

" Each match's groups and, with a replacement, its expansion, stopping once
" the replaced text would pass the limit (counted in characters here).
def s:Collect(room: any, replacing: bool): dict<any>
  var hits: list<any> = []
  var expansions: list<any> = []
  var grown = 0
  for hit in s:found
    var spans = s:Groups(hit)
    add(hits, spans)
    if replacing
      var groups: dict<any> = {}
      for k in keys(s:used)
        groups[k] = s:Lines(get(spans, 2 * str2nr(k), -1), get(spans, 2 * str2nr(k) + 1, -1))
      endfor
      var expansion = s:Expand(s:template, groups)
      grown += strchars(join(expansion, "\n")) - hit.chars
      if grown > room
        return {tooLong: true}
      endif
      add(expansions, expansion)
    endif
  endfor
  return {hits: hits, expansions: expansions}
enddef

function! s:Answer() abort
  let request = json_decode(join(readfile(s:dir . '/request.json', 'b'), "\n"))
  call delete(s:dir . '/request.json')
  if request.op ==# 'vm_compile'
    return s:Compile(request)
  elseif request.op ==# 'vm_find'
    if request.template isnot v:null
      let s:template = s:Parse(s:WithoutTilde(request.template))
      let s:used = s:Used(s:template)
    endif
    return s:Find(request)
  endif
  return {'error': 'Unknown request'}
endfunction

function! QxServe() abort
  try
    let answer = s:Answer()
  catch
    let answer = {'error': s:Message(v:exception)}
  endtry
  call s:Reply(answer)
endfunction

call s:Reply({'ready': matchstr(execute('version'), 'Vi IMproved \zs\d\+\.\d\+') . '.' .
      \ matchstr(execute('version'), 'Included patches: 1-\zs\d\+')})
{"ready":"9.0.1378"}
