# Counting loop: a while loop that adds 1 to a local thirty million times.
def main():
    i = 0
    while i < 30000000:
        i = i + 1
    print(i)


main()
