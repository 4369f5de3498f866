# Writes site/lazy.json: the files the page fetches only when the game opens them, with their
# sizes (the game sees them in its folder from the start).
file(SIZE ${SITE}/${LAZY} size)
file(WRITE ${SITE}/lazy.json "{\"/Resources/${LAZY}\": {\"url\": \"${LAZY}\", \"size\": ${size}}}\n")
