; unzx0: Brindle's own unpacker of ZX0 streams (version 2, forward), for the maps that
; "brindle-cli export --pack zx0" writes. In the syntax of pasmo and z80asm; include it in
; the game's sources.
;
; Call with:  HL = the first byte of the packed stream
;             DE = where the unpacked bytes go
;             call unzx0
; Returns:    HL = the byte after the stream, DE = the byte after the unpacked bytes.
; Changes AF, BC, HL and DE; uses up to four bytes of stack besides its return address.
; Runs from ROM too: nothing in it is written.
;
; For unpacking in place, store the stream so that its last byte lies at least "delta" bytes
; (brindle-cli export --pack zx0 --verbose prints it) beyond the last unpacked byte.
;
; The bits of the stream are read from A, most significant first, behind a marker bit: when
; shifting leaves A zero, the marker is out and the next byte of the stream is loaded. The
; last offset is kept, negated, on the stack.

unzx0:
        ld bc,0FFFFh            ; the last offset starts at 1: -1
        push bc
        ld a,80h                ; no bits yet: only the marker
unzx0_literals:
        call unzx0_number       ; BC = how many literals
        ldir                    ; copied from the stream
        call unzx0_bit
        jr c,unzx0_new_offset   ; 1: a new offset, 0: a repeat of the last one
        call unzx0_number       ; BC = how many bytes to repeat
unzx0_copy:
        ex (sp),hl              ; HL = -offset, the stream's place on the stack
        push hl
        add hl,de               ; HL = where the copy comes from
        ldir
        pop hl
        ex (sp),hl              ; HL = the stream again, -offset on the stack
        call unzx0_bit
        jr nc,unzx0_literals    ; 0: literals, 1: a new offset
unzx0_new_offset:
        ld bc,0FFFEh            ; reading the raw (inverted) bits from -2 gives -high - 1
        call unzx0_number_bits
        inc c                   ; C = -high; zero at the end marker (high part 256)
        jr z,unzx0_end
        scf
        rr c                    ; C = the offset's high byte, negated; carry = the high part's
        ld b,c                  ; lowest bit, the offset's bit 7
        ld c,(hl)               ; the low byte: 7 bits of the offset, then the count's first bit
        inc hl
        rr c                    ; BC = -offset; carry = the count's first bit
        inc sp                  ; the new last offset
        inc sp
        push bc
        ld bc,1
        call nc,unzx0_number_data ; the count goes on after its first bit
        inc bc                  ; a new offset copies one more byte than its count
        jr unzx0_copy
unzx0_end:
        pop bc
        ret

; An interlaced Elias gamma number into BC: a 0 bit and a data bit for each bit below the
; leading 1, then a 1 bit. Entered at unzx0_number_bits with BC set, at unzx0_number_data
; after a first 0 bit.
unzx0_number:
        ld bc,1
unzx0_number_bits:
        add a,a                 ; the next bit, as unzx0_bit (inline: the loop is hot)
        jr nz,unzx0_number_flag
        ld a,(hl)
        inc hl
        rla
unzx0_number_flag:
        ret c
unzx0_number_data:
        add a,a
        jr nz,unzx0_number_shift
        ld a,(hl)
        inc hl
        rla
unzx0_number_shift:
        rl c
        rl b
        jr unzx0_number_bits

; The next bit of the stream into the carry.
unzx0_bit:
        add a,a
        ret nz
        ld a,(hl)
        inc hl
        rla
        ret
