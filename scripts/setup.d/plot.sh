# The figures' tests render every PDF with pdftoppm (and every SVG with
# rsvg-convert, a required package); without it they say that they skipped.
install_optional poppler-utils
