# What a damaged data file does, as the README's "Data files" section says.
# expected_code FILE CLASS prints the exit codes that both programs may give
# when FILE of the content pack is damaged by CLASS (see bad_data_damage for
# what each class does to each kind of file): 1 where the file cannot serve,
# with a message naming it, 0 where it loads; "0 1" where either is right.
CLASSES=(missing empty half header capacity)

expected_code() {
  local file=$1 class=$2
  [ "$class" = missing ] && { echo 1; return; }
  case "$file:$class" in
    # The warp table keeps the zero-fill of pairs missing at its end (pixel 0
    # twice: those pixels stay as they are); a changed digit is another
    # pixel index in range.
    weight.dat:empty | weight.dat:half | weight.dat:header) echo 0 ;;
    # A soundtrack cut short plays what it holds; the decoder finds the
    # stream again at the frame after a damaged first one.
    *.mp3:half | *.mp3:header) echo 0 ;;
    # A sample cut short, or whose data chunk claims more than it holds,
    # loops what it holds.
    *.wav:half | *.wav:capacity) echo 0 ;;
    # A count with a changed digit is read as it says: it loads when the
    # records it asks for are there and read as numbers that fit (the mesh's
    # 2188 vertices become 3188, the landscapes' 12800 triangles 2800; what
    # follows is never read), and fails where they are not (the maps' 6561
    # pairs become 7561 and the triangle records run out, the cameras' 25
    # keys become 35, the sky reads a real where a count stands).
    *.mesh:header | *.raw:header | *.map:header | *.object:header | *.camera:header) echo 0 1 ;;
    *) echo 1 ;;
  esac
}
