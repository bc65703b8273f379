# Text building: 1,500,000 short texts, each joined from a constant, a
# formatted number and another constant; their lengths are summed.
def main():
    length = 0
    for i in range(1500000):
        t = "item " + str(i) + ";"
        length = length + len(t)
    print(length)


main()
