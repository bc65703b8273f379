# Text building and searching: a text of 20000 numbered words is built by
# appending one word at a time, then 400 words from its second half are
# looked up in it; the sum of their positions is printed.
def main():
    words = ""
    for k in range(20000):
        words = words + "w" + str(k) + ";"
    total = 0
    k = 10000
    for _ in range(400):
        total = total + words.find("w" + str(k) + ";")
        k = k + 25
    print(total)


main()
