#!/usr/bin/env python3
"""Draws the edition pictures (logo, background, eight changeover-switch states,
splash) as SVG. Run again after changing a colour; the SVGs are committed."""
looks = {
    "vtr": ("#2a6f97", "#92ceeb", "#e8f6fc", "GAS"),
    "hlk": ("#4d5e44", "#b1bdab", "#eef1ec", "HLK"),
    "vestol": ("#136f8f", "#abeafc", "#f0fbff", "VST"),
    "qu": ("#7a1f2b", "#e8e8e8", "#fafafa", "QU"),
}

def logo(dark, mid, light, txt):
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
<rect x="4" y="4" width="120" height="120" rx="22" fill="{dark}"/>
<circle cx="64" cy="58" r="34" fill="{light}"/>
<path d="M64 30 C50 50 44 60 44 70 A20 20 0 0 0 84 70 C84 60 78 50 64 30 Z" fill="{mid}" stroke="{dark}" stroke-width="3"/>
<text x="64" y="116" font-family="sans-serif" font-size="20" font-weight="bold" fill="{light}" text-anchor="middle">{txt}</text>
</svg>'''

def background(dark, mid, light, txt):
    # Each stripe a filled parallelogram (18 wide across its slant): the same
    # look as a stroked line, drawn several times faster.
    h = 9 * (300 ** 2 + 800 ** 2) ** 0.5 / 800
    lines = "".join(f'<polygon points="{x - h:.2f},0 {x + h:.2f},0 {x - 300 + h:.2f},800 {x - 300 - h:.2f},800" fill="{light}" fill-opacity="0.25"/>' for x in range(0, 1600, 90))
    # the mark's place is PostoMarchioSfondo (src/shell/look.cpp): the home page keeps it clear
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="800" viewBox="0 0 1280 800" preserveAspectRatio="none">
<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{mid}"/><stop offset="1" stop-color="{dark}"/></linearGradient></defs>
<rect width="1280" height="800" fill="url(#g)"/>{lines}
<text x="1240" y="770" font-family="sans-serif" font-size="72" font-weight="bold" fill="{light}" fill-opacity="0.35" text-anchor="end">{txt}</text>
</svg>'''

# switch states: 0 petrol, 1 gas, 2 automatic petrol, 3 automatic gas,
# 4 changing over, 5 gas reserve, 6 fault, 7 off
def switch(dark, mid, light, txt, i):
    leds = [("#e03030", i in (0, 2, 4, 6)), ("#30c040", i in (1, 3, 4)), ("#f0b020", i in (2, 3, 5, 6))]
    circles = "".join(
        f'<circle cx="{34 + k * 30}" cy="34" r="10" fill="{c if on else "#555"}" stroke="{dark}" stroke-width="2"/>'
        for k, (c, on) in enumerate(leds))
    knob = {0: -40, 1: 40, 2: -40, 3: 40, 4: 0, 5: 40, 6: 0, 7: 0}[i]
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
<rect x="4" y="4" width="120" height="120" rx="16" fill="{light}" stroke="{dark}" stroke-width="4"/>
{circles}
<rect x="24" y="70" width="80" height="30" rx="15" fill="{mid}" stroke="{dark}" stroke-width="3"/>
<circle cx="{64 + knob * 0.6}" cy="85" r="13" fill="{dark if i != 7 else '#888'}"/>
</svg>'''

def splash(dark, mid, light, txt):
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="800" viewBox="0 0 1280 800" preserveAspectRatio="none">
<rect width="1280" height="800" fill="{dark}"/>
<circle cx="640" cy="360" r="220" fill="{mid}"/>
<path d="M640 190 C570 290 540 340 540 390 A100 100 0 0 0 740 390 C740 340 710 290 640 190 Z" fill="{light}"/>
<text x="640" y="690" font-family="sans-serif" font-size="96" font-weight="bold" fill="{light}" text-anchor="middle">{txt}</text>
</svg>'''

for name, (dark, mid, light, txt) in looks.items():
    open(f"logo_{name}.svg", "w").write(logo(dark, mid, light, txt))
    open(f"background_{name}.svg", "w").write(background(dark, mid, light, txt))
    for i in range(8):
        open(f"switch_{name}_{i}.svg", "w").write(switch(dark, mid, light, txt, i))
    if name in ("vestol", "qu"):
        open(f"splash_{name}.svg", "w").write(splash(dark, mid, light, txt))
